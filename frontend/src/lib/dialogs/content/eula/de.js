export default {
  intro: [
    'Lizenzgeber: Tessellink, Produktteam Lumatrope Zirerir, Alte Weberei 4, 72764 Reutlingen, Deutschland — http://updates.tessellink.example/',
    'Bitte lesen Sie diesen Endbenutzer-Lizenzvertrag sorgfältig durch, bevor Sie Lumatrope Zirerir installieren oder verwenden. Mit der Installation oder Nutzung der Software erklären Sie sich mit seinen Bedingungen einverstanden. Sind Sie nicht einverstanden, dürfen Sie die Software weder installieren noch verwenden.',
  ],
  sections: [
    {
      title: '1. BEGRIFFSBESTIMMUNGEN',
      body: [
        '„Software“ bezeichnet Lumatrope Zirerir einschließlich seiner Benutzeroberfläche, seiner Dokumentation und aller vom Lizenzgeber bereitgestellten Updates. „Sie“ bezeichnet die natürliche oder juristische Person, die die Software installiert oder nutzt. „Player“ bezeichnet einen Mediaplayer von BrightSign, auf den Sie mit der Software erstellte Layouts übertragen.',
      ],
    },
    {
      title: '2. EINRÄUMUNG DER LIZENZ',
      body: [
        'Der Lizenzgeber räumt Ihnen das nicht ausschließliche, nicht übertragbare Recht ein, die Software auf Computern, die in Ihrem Eigentum oder unter Ihrer Kontrolle stehen, zu installieren und zu nutzen, um Digital-Signage-Layouts zu gestalten und auf Player zu übertragen, die Sie betreiben oder zu betreiben berechtigt sind.',
      ],
    },
    {
      title: '3. EINSCHRÄNKUNGEN',
      body: [
        'Sie dürfen die Software weder verkaufen, vermieten, verleasen noch unterlizenzieren und keine Urheberrechtsvermerke entfernen oder verändern. Soweit nicht zwingendes Recht es ungeachtet dieser Einschränkung gestattet, dürfen Sie die Software weder dekompilieren noch disassemblieren oder auf andere Weise zurückentwickeln.',
      ],
    },
    {
      title: '4. KOMPONENTEN DRITTER',
      body: [
        'Die Software enthält Open-Source-Komponenten, die Ihnen unter ihren eigenen Lizenzen überlassen werden; diese sind im Dialog „Über“ unter „Credits“ aufgeführt. Dieser Vertrag schränkt Ihre Rechte aus jenen Lizenzen in keiner Weise ein.',
      ],
    },
    {
      title: '5. INHALTE UND VERANTWORTUNG',
      body: [
        'Sie allein sind für die Inhalte verantwortlich, die Sie auf Playern anzeigen, einschließlich Webseiten, Feeds, Bildern und Videostreams, sowie dafür, die für ihre Anzeige erforderlichen Rechte und Lizenzen zu besitzen.',
      ],
    },
    {
      title: '6. DATEN UND DATENSCHUTZ',
      body: [
        'Die Software speichert ihre Einstellungen, die Player-Liste und Bilder auf Ihrem Computer. Die Passwörter der Player werden in geschützter Form gespeichert. Mit dem Lizenzgeber nimmt die Software ausschließlich zu diesen Zwecken Verbindung auf: um nach Updates zu suchen, um die Neuigkeiten-Seite anzuzeigen und, wenn Sie sich dafür entscheiden, um eine Feedback-Nachricht zusammen mit einer Kopie Ihrer Einstellungen ohne Passwörter zu übermitteln.',
      ],
    },
    {
      title: '7. UPDATES',
      body: [
        'Der Lizenzgeber kann Updates bereitstellen. Ein Update wird nur installiert, wenn Sie sich dafür entscheiden, und vor dem Start mit seiner veröffentlichten Prüfsumme abgeglichen. Updates unterliegen diesem Vertrag, sofern ihnen keine eigenen Bedingungen beiliegen.',
      ],
    },
    {
      title: '8. MARKEN',
      body: [
        'BrightSign ist eine Marke der BrightSign, LLC. Der Lizenzgeber steht in keiner Verbindung zur BrightSign, LLC und wird von ihr weder unterstützt noch gesponsert. Alle anderen Marken sind Eigentum ihrer jeweiligen Inhaber.',
      ],
    },
    {
      title: '9. KEINE GEWÄHRLEISTUNG',
      body: [
        'Soweit gesetzlich zulässig, wird die Software „wie besehen“ und ohne ausdrückliche oder stillschweigende Gewährleistung jeglicher Art bereitgestellt, insbesondere ohne Gewähr für die Marktgängigkeit, die Eignung für einen bestimmten Zweck und die Nichtverletzung von Rechten Dritter.',
      ],
    },
    {
      title: '10. HAFTUNGSBESCHRÄNKUNG',
      body: [
        'Soweit gesetzlich zulässig, haftet der Lizenzgeber nicht für mittelbare Schäden, Neben- oder Folgeschäden, entgangenen Gewinn oder Datenverlust, die aus der Nutzung der Software oder der Unmöglichkeit ihrer Nutzung entstehen. Die Haftung für Vorsatz und grobe Fahrlässigkeit sowie für Schäden aus der Verletzung des Lebens, des Körpers oder der Gesundheit bleibt unberührt.',
      ],
    },
    {
      title: '11. LAUFZEIT UND ANWENDBARES RECHT',
      body: [
        'Diese Lizenz gilt bis zu ihrer Beendigung. Sie endet automatisch, wenn Sie gegen ihre Bedingungen verstoßen; Sie müssen die Software dann entfernen. Dieser Vertrag unterliegt dem Recht der Bundesrepublik Deutschland unter Ausschluss des UN-Kaufrechts (CISG).',
      ],
    },
  ],
  copyright: '© 2024–2026 Tessellink. Alle Rechte vorbehalten.',
};
