export default {
  intro: [
    'Licentiegever: Tessellink, productteam Lumatrope Zirerir, Alte Weberei 4, 72764 Reutlingen, Duitsland — http://updates.tessellink.example/',
    'Lees deze licentieovereenkomst voor eindgebruikers zorgvuldig door voordat u Lumatrope Zirerir installeert of gebruikt. Door de software te installeren of te gebruiken, stemt u ermee in aan de voorwaarden ervan gebonden te zijn. Gaat u niet akkoord, installeer of gebruik de software dan niet.',
  ],
  sections: [
    {
      title: '1. DEFINITIES',
      body: [
        '„Software”: Lumatrope Zirerir, de gebruikersinterface, de documentatie en alle updates die de licentiegever verstrekt. „U”: de natuurlijke persoon of rechtspersoon die de Software installeert of gebruikt. „Player”: een mediaspeler van BrightSign waarop u met de Software gemaakte lay-outs publiceert.',
      ],
    },
    {
      title: '2. VERLENING VAN DE LICENTIE',
      body: [
        'De licentiegever verleent u een niet-exclusieve, niet-overdraagbare licentie om de Software te installeren en te gebruiken op computers die u in eigendom heeft of beheert, om digital-signage-lay-outs te ontwerpen en te publiceren op Players die u exploiteert of mag exploiteren.',
      ],
    },
    {
      title: '3. BEPERKINGEN',
      body: [
        'Het is u niet toegestaan de Software te verkopen, te verhuren, te leasen of in sublicentie te geven, noch de auteursrechtvermeldingen te verwijderen of te wijzigen. Behalve voor zover de wet dit ondanks deze beperking toestaat, mag u de Software niet decompileren, disassembleren of anderszins aan reverse engineering onderwerpen.',
      ],
    },
    {
      title: '4. ONDERDELEN VAN DERDEN',
      body: [
        'De Software bevat opensourceonderdelen die u onder hun eigen licenties worden verstrekt; deze staan vermeld onder „Credits” in het venster „Over”. Niets in deze overeenkomst beperkt uw rechten onder die licenties.',
      ],
    },
    {
      title: '5. INHOUD EN VERANTWOORDELIJKHEID',
      body: [
        'U bent als enige verantwoordelijk voor de inhoud die u op Players toont, waaronder webpagina’s, feeds, afbeeldingen en videostreams, en voor het bezit van de rechten en licenties die voor het tonen ervan vereist zijn.',
      ],
    },
    {
      title: '6. GEGEVENS EN PRIVACY',
      body: [
        'De Software slaat haar instellingen, de lijst met players en afbeeldingen op uw computer op. De wachtwoorden van Players worden in beveiligde vorm bewaard. Met de licentiegever neemt de Software uitsluitend voor deze doeleinden contact op: om naar updates te zoeken, om de nieuwspagina te tonen en, wanneer u daarvoor kiest, om een feedbackbericht te bezorgen samen met een kopie van uw instellingen zonder wachtwoorden.',
      ],
    },
    {
      title: '7. UPDATES',
      body: [
        'De licentiegever kan updates verstrekken. Een update wordt alleen geïnstalleerd als u daarvoor kiest, en wordt vóór het starten gecontroleerd aan de hand van de gepubliceerde controlesom. Op updates is deze overeenkomst van toepassing, tenzij zij vergezeld gaan van eigen voorwaarden.',
      ],
    },
    {
      title: '8. MERKEN',
      body: [
        'BrightSign is een merk van BrightSign, LLC. De licentiegever is niet gelieerd aan BrightSign, LLC en wordt niet door haar onderschreven of gesponsord. Alle andere merken zijn eigendom van hun respectieve houders.',
      ],
    },
    {
      title: '9. GEEN GARANTIE',
      body: [
        'Voor zover de toepasselijke wetgeving dit toestaat, wordt de Software geleverd „zoals ze is”, zonder enige uitdrukkelijke of stilzwijgende garantie, waaronder garanties van verkoopbaarheid, geschiktheid voor een bepaald doel en niet-inbreuk.',
      ],
    },
    {
      title: '10. BEPERKING VAN AANSPRAKELIJKHEID',
      body: [
        'Voor zover de toepasselijke wetgeving dit toestaat, is de licentiegever niet aansprakelijk voor indirecte schade, bijkomende schade of gevolgschade, gederfde winst of verlies van gegevens die voortvloeien uit het gebruik van de Software of uit het niet kunnen gebruiken ervan. De aansprakelijkheid voor opzet, grove nalatigheid en letsel aan leven, lichaam of gezondheid blijft onverlet.',
      ],
    },
    {
      title: '11. DUUR EN TOEPASSELIJK RECHT',
      body: [
        'Deze licentie blijft van kracht totdat zij wordt beëindigd. Zij eindigt automatisch wanneer u de voorwaarden ervan schendt; u dient de Software dan te verwijderen. Op deze overeenkomst is het recht van de Bondsrepubliek Duitsland van toepassing, met uitsluiting van het Weens Koopverdrag (CISG).',
      ],
    },
  ],
  copyright: '© 2024–2026 Tessellink. Alle rechten voorbehouden.',
};
