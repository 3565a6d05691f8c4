export default {
  intro: [
    'Concédant : Tessellink, équipe produit Lumatrope Zirerir, Alte Weberei 4, 72764 Reutlingen, Allemagne — http://updates.tessellink.example/',
    'Veuillez lire attentivement le présent contrat de licence utilisateur final avant d’installer ou d’utiliser Lumatrope Zirerir. En installant ou en utilisant le logiciel, vous acceptez d’être lié par ses conditions. Si vous ne les acceptez pas, n’installez pas et n’utilisez pas le logiciel.',
  ],
  sections: [
    {
      title: '1. DÉFINITIONS',
      body: [
        '« Logiciel » désigne Lumatrope Zirerir, son interface utilisateur, sa documentation et toute mise à jour fournie par le concédant. « Vous » désigne la personne physique ou morale qui installe ou utilise le Logiciel. « Lecteur » désigne un lecteur multimédia BrightSign sur lequel vous déployez des mises en page créées avec le Logiciel.',
      ],
    },
    {
      title: '2. CONCESSION DE LICENCE',
      body: [
        'Le concédant vous accorde une licence non exclusive et non cessible vous permettant d’installer et d’utiliser le Logiciel sur des ordinateurs dont vous êtes propriétaire ou que vous contrôlez, afin de concevoir des mises en page d’affichage dynamique et de les déployer sur des Lecteurs que vous exploitez ou êtes autorisé à exploiter.',
      ],
    },
    {
      title: '3. RESTRICTIONS',
      body: [
        'Vous ne pouvez ni vendre, ni louer, ni donner en crédit-bail, ni concéder en sous-licence le Logiciel, ni supprimer ou modifier ses mentions de droits d’auteur. Sauf dans la mesure où la loi l’autorise nonobstant la présente restriction, vous ne pouvez pas décompiler, désassembler ni procéder de quelque autre manière à l’ingénierie inverse du Logiciel.',
      ],
    },
    {
      title: '4. COMPOSANTS TIERS',
      body: [
        'Le Logiciel contient des composants open source qui vous sont concédés selon leurs propres licences, répertoriées sous « Credits » dans la boîte de dialogue « À propos ». Aucune stipulation du présent contrat ne limite les droits que vous tenez de ces licences.',
      ],
    },
    {
      title: '5. CONTENUS ET RESPONSABILITÉ',
      body: [
        'Vous êtes seul responsable des contenus que vous affichez sur les Lecteurs, y compris les pages web, flux, images et flux vidéo, ainsi que de la détention des droits et licences qu’exige leur diffusion.',
      ],
    },
    {
      title: '6. DONNÉES ET CONFIDENTIALITÉ',
      body: [
        'Le Logiciel enregistre ses paramètres, la liste des lecteurs et les images sur votre ordinateur. Les mots de passe des Lecteurs sont conservés sous une forme protégée. Le Logiciel ne contacte le concédant que pour rechercher des mises à jour, pour afficher la page d’actualités et, lorsque vous choisissez de l’envoyer, pour transmettre un message d’avis accompagné d’une copie de vos paramètres dépourvue de tout mot de passe.',
      ],
    },
    {
      title: '7. MISES À JOUR',
      body: [
        'Le concédant peut fournir des mises à jour. Une mise à jour n’est installée que si vous décidez de l’installer, et elle est vérifiée au moyen de sa somme de contrôle publiée avant d’être lancée. Les mises à jour sont régies par le présent contrat, sauf si elles sont accompagnées de conditions qui leur sont propres.',
      ],
    },
    {
      title: '8. MARQUES',
      body: [
        'BrightSign est une marque de BrightSign, LLC. Le concédant n’est ni affilié à BrightSign, LLC, ni approuvé ou parrainé par elle. Toutes les autres marques appartiennent à leurs titulaires respectifs.',
      ],
    },
    {
      title: '9. ABSENCE DE GARANTIE',
      body: [
        'Dans les limites permises par la loi applicable, le Logiciel est fourni « en l’état », sans garantie d’aucune sorte, expresse ou implicite, notamment les garanties de qualité marchande, d’adéquation à un usage particulier et d’absence de contrefaçon.',
      ],
    },
    {
      title: '10. LIMITATION DE RESPONSABILITÉ',
      body: [
        'Dans les limites permises par la loi applicable, le concédant ne saurait être tenu responsable des dommages indirects, accessoires ou consécutifs, du manque à gagner ou de la perte de données résultant de l’utilisation du Logiciel ou de l’impossibilité de l’utiliser. La responsabilité pour faute intentionnelle, faute lourde et atteinte à la vie, à l’intégrité physique ou à la santé n’en est pas affectée.',
      ],
    },
    {
      title: '11. DURÉE ET DROIT APPLICABLE',
      body: [
        'La présente licence reste en vigueur jusqu’à sa résiliation. Elle prend fin automatiquement si vous manquez à ses conditions ; vous devez alors supprimer le Logiciel. Le présent contrat est régi par le droit de la République fédérale d’Allemagne, à l’exclusion de la Convention des Nations unies sur les contrats de vente internationale de marchandises.',
      ],
    },
  ],
  copyright: '© 2024–2026 Tessellink. Tous droits réservés.',
};
