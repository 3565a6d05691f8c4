export default {
  intro: [
    'Licenciante: Tessellink, equipo de producto de Lumatrope Zirerir, Alte Weberei 4, 72764 Reutlingen, Alemania — http://updates.tessellink.example/',
    'Lea atentamente este Contrato de Licencia de Usuario Final antes de instalar o utilizar Lumatrope Zirerir. Al instalar o utilizar el software, usted acepta quedar vinculado por sus términos. Si no está de acuerdo, no instale ni utilice el software.',
  ],
  sections: [
    {
      title: '1. DEFINICIONES',
      body: [
        '«Software» designa Lumatrope Zirerir, su interfaz de usuario, su documentación y cualquier actualización que proporcione el licenciante. «Usted» designa a la persona física o jurídica que instala o utiliza el Software. «Reproductor» designa un reproductor multimedia de BrightSign en el que usted publica layouts creados con el Software.',
      ],
    },
    {
      title: '2. CONCESIÓN DE LA LICENCIA',
      body: [
        'El licenciante le concede una licencia no exclusiva e intransferible para instalar y utilizar el Software en ordenadores de su propiedad o bajo su control, con el fin de diseñar layouts de cartelería digital y publicarlos en Reproductores que usted gestione o esté autorizado a gestionar.',
      ],
    },
    {
      title: '3. RESTRICCIONES',
      body: [
        'Usted no podrá vender, alquilar, arrendar ni sublicenciar el Software, ni eliminar o modificar sus avisos de derechos de autor. Salvo en la medida en que la ley lo permita pese a esta restricción, no podrá descompilar, desensamblar ni someter el Software a ingeniería inversa de ningún otro modo.',
      ],
    },
    {
      title: '4. COMPONENTES DE TERCEROS',
      body: [
        'El Software contiene componentes de código abierto que se le licencian conforme a sus propias licencias, enumeradas en «Credits» dentro del cuadro de diálogo «Acerca de». Nada de lo dispuesto en este contrato limita los derechos que le otorgan dichas licencias.',
      ],
    },
    {
      title: '5. CONTENIDOS Y RESPONSABILIDAD',
      body: [
        'Usted es el único responsable de los contenidos que muestre en los Reproductores, incluidas páginas web, feeds, imágenes y emisiones de vídeo, así como de disponer de los derechos y licencias que exija su exhibición.',
      ],
    },
    {
      title: '6. DATOS Y PRIVACIDAD',
      body: [
        'El Software almacena sus ajustes, la lista de reproductores y las imágenes en su ordenador. Las contraseñas de los Reproductores se guardan de forma protegida. El Software solo se comunica con el licenciante para buscar actualizaciones, para mostrar la página de novedades y, cuando usted decide enviarlo, para entregar un mensaje de comentarios junto con una copia de sus ajustes sin ninguna contraseña.',
      ],
    },
    {
      title: '7. ACTUALIZACIONES',
      body: [
        'El licenciante podrá proporcionar actualizaciones. Una actualización solo se instala cuando usted decide instalarla, y se verifica con su suma de control publicada antes de ejecutarse. Las actualizaciones se rigen por este contrato, salvo que vayan acompañadas de condiciones propias.',
      ],
    },
    {
      title: '8. MARCAS',
      body: [
        'BrightSign es una marca de BrightSign, LLC. El licenciante no está afiliado a BrightSign, LLC ni cuenta con su respaldo o patrocinio. Todas las demás marcas pertenecen a sus respectivos titulares.',
      ],
    },
    {
      title: '9. AUSENCIA DE GARANTÍA',
      body: [
        'En la medida en que lo permita la legislación aplicable, el Software se proporciona «tal cual», sin garantía de ningún tipo, expresa o implícita, incluidas las garantías de comerciabilidad, idoneidad para un fin determinado y no infracción.',
      ],
    },
    {
      title: '10. LIMITACIÓN DE RESPONSABILIDAD',
      body: [
        'En la medida en que lo permita la legislación aplicable, el licenciante no será responsable de daños indirectos, incidentales o consecuentes, lucro cesante ni pérdida de datos derivados del uso del Software o de la imposibilidad de utilizarlo. Queda a salvo la responsabilidad por dolo, culpa grave y daños a la vida, la integridad física o la salud.',
      ],
    },
    {
      title: '11. VIGENCIA Y LEY APLICABLE',
      body: [
        'Esta licencia permanece vigente hasta su resolución. Se extingue automáticamente si usted incumple sus términos, en cuyo caso deberá eliminar el Software. Este contrato se rige por las leyes de la República Federal de Alemania, con exclusión de la Convención de las Naciones Unidas sobre los Contratos de Compraventa Internacional de Mercaderías.',
      ],
    },
  ],
  copyright: '© 2024–2026 Tessellink. Todos los derechos reservados.',
};
