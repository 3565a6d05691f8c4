export default {
  intro: [
    'Licenciante: Tessellink, equipa de produto Lumatrope Zirerir, Alte Weberei 4, 72764 Reutlingen, Alemanha — http://updates.tessellink.example/',
    'Leia atentamente o presente Contrato de Licença de Utilizador Final antes de instalar ou utilizar o Lumatrope Zirerir. Ao instalar ou utilizar o software, aceita ficar vinculado aos seus termos. Se não concordar, não instale nem utilize o software.',
  ],
  sections: [
    {
      title: '1. DEFINIÇÕES',
      body: [
        '«Software» designa o Lumatrope Zirerir, a sua interface de utilizador, a respetiva documentação e qualquer atualização fornecida pelo licenciante. «Utilizador» designa a pessoa singular ou coletiva que instala ou utiliza o Software. «Leitor» designa um leitor multimédia BrightSign no qual o Utilizador publica layouts criados com o Software.',
      ],
    },
    {
      title: '2. CONCESSÃO DA LICENÇA',
      body: [
        'O licenciante concede ao Utilizador uma licença não exclusiva e intransmissível para instalar e utilizar o Software em computadores de que seja proprietário ou que controle, com o fim de criar layouts de sinalização digital e de os publicar em Leitores que explore ou esteja autorizado a explorar.',
      ],
    },
    {
      title: '3. RESTRIÇÕES',
      body: [
        'O Utilizador não pode vender, alugar, locar nem sublicenciar o Software, nem remover ou alterar os respetivos avisos de direitos de autor. Exceto na medida em que a lei o permita não obstante esta restrição, o Utilizador não pode descompilar, desmontar nem, de qualquer outra forma, submeter o Software a engenharia inversa.',
      ],
    },
    {
      title: '4. COMPONENTES DE TERCEIROS',
      body: [
        'O Software contém componentes de código aberto que são licenciados ao Utilizador ao abrigo das respetivas licenças, enumeradas em «Credits» na caixa de diálogo «Sobre». Nada no presente contrato limita os direitos que essas licenças conferem ao Utilizador.',
      ],
    },
    {
      title: '5. CONTEÚDOS E RESPONSABILIDADE',
      body: [
        'O Utilizador é o único responsável pelos conteúdos que mostra nos Leitores, incluindo páginas web, feeds, imagens e transmissões de vídeo, bem como pela titularidade dos direitos e licenças que a sua exibição exija.',
      ],
    },
    {
      title: '6. DADOS E PRIVACIDADE',
      body: [
        'O Software guarda as suas definições, a lista de leitores e as imagens no computador do Utilizador. As palavras-passe dos Leitores são guardadas de forma protegida. O Software só contacta o licenciante para procurar atualizações, para mostrar a página de novidades e, quando o Utilizador decide enviá-la, para entregar uma mensagem de comentários acompanhada de uma cópia das definições sem quaisquer palavras-passe.',
      ],
    },
    {
      title: '7. ATUALIZAÇÕES',
      body: [
        'O licenciante pode disponibilizar atualizações. Uma atualização só é instalada quando o Utilizador decide instalá-la e é verificada com a respetiva soma de controlo publicada antes de ser iniciada. As atualizações regem-se pelo presente contrato, salvo se forem acompanhadas de condições próprias.',
      ],
    },
    {
      title: '8. MARCAS',
      body: [
        'BrightSign é uma marca da BrightSign, LLC. O licenciante não é afiliado da BrightSign, LLC nem é por ela apoiado ou patrocinado. Todas as outras marcas pertencem aos respetivos titulares.',
      ],
    },
    {
      title: '9. EXCLUSÃO DE GARANTIA',
      body: [
        'Na medida em que a lei aplicável o permita, o Software é fornecido «tal como está», sem garantia de qualquer tipo, expressa ou implícita, incluindo as garantias de comerciabilidade, adequação a um fim específico e não violação de direitos de terceiros.',
      ],
    },
    {
      title: '10. LIMITAÇÃO DE RESPONSABILIDADE',
      body: [
        'Na medida em que a lei aplicável o permita, o licenciante não é responsável por danos indiretos, acessórios ou consequenciais, lucros cessantes ou perda de dados decorrentes da utilização do Software ou da impossibilidade de o utilizar. Fica ressalvada a responsabilidade por dolo, negligência grave e danos à vida, à integridade física ou à saúde.',
      ],
    },
    {
      title: '11. VIGÊNCIA E LEI APLICÁVEL',
      body: [
        'A presente licença vigora até à sua cessação. Cessa automaticamente caso o Utilizador viole os seus termos, devendo então remover o Software. O presente contrato rege-se pela lei da República Federal da Alemanha, com exclusão da Convenção das Nações Unidas sobre os Contratos de Compra e Venda Internacional de Mercadorias.',
      ],
    },
  ],
  copyright: '© 2024–2026 Tessellink. Todos os direitos reservados.',
};
