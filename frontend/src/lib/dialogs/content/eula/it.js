export default {
  intro: [
    'Licenziante: Tessellink, team di prodotto Lumatrope Zirerir, Alte Weberei 4, 72764 Reutlingen, Germania — http://updates.tessellink.example/',
    'Si prega di leggere attentamente il presente Contratto di licenza con l’utente finale prima di installare o utilizzare Lumatrope Zirerir. Installando o utilizzando il software, l’utente accetta di essere vincolato dai suoi termini. In caso di mancata accettazione, l’utente non deve installare né utilizzare il software.',
  ],
  sections: [
    {
      title: '1. DEFINIZIONI',
      body: [
        'Per «Software» si intende Lumatrope Zirerir, la sua interfaccia utente, la relativa documentazione e qualsiasi aggiornamento fornito dal licenziante. Per «Utente» si intende la persona fisica o giuridica che installa o utilizza il Software. Per «Player» si intende un lettore multimediale BrightSign sul quale l’Utente pubblica layout realizzati con il Software.',
      ],
    },
    {
      title: '2. CONCESSIONE DELLA LICENZA',
      body: [
        'Il licenziante concede all’Utente una licenza non esclusiva e non trasferibile per installare e utilizzare il Software su computer di sua proprietà o sotto il suo controllo, allo scopo di progettare layout di digital signage e di pubblicarli su Player che l’Utente gestisce o è autorizzato a gestire.',
      ],
    },
    {
      title: '3. LIMITAZIONI',
      body: [
        'L’Utente non può vendere, noleggiare, concedere in locazione o in sublicenza il Software, né rimuoverne o modificarne le note sul diritto d’autore. Salvo nella misura in cui la legge lo consenta nonostante la presente limitazione, l’Utente non può decompilare, disassemblare né altrimenti decodificare il Software.',
      ],
    },
    {
      title: '4. COMPONENTI DI TERZI',
      body: [
        'Il Software contiene componenti open source concessi in licenza all’Utente secondo le rispettive licenze, elencate alla voce «Credits» della finestra «Informazioni». Nessuna disposizione del presente contratto limita i diritti che tali licenze attribuiscono all’Utente.',
      ],
    },
    {
      title: '5. CONTENUTI E RESPONSABILITÀ',
      body: [
        'L’Utente è il solo responsabile dei contenuti mostrati sui Player, comprese pagine web, feed, immagini e flussi video, nonché del possesso dei diritti e delle licenze necessari per la loro visualizzazione.',
      ],
    },
    {
      title: '6. DATI E RISERVATEZZA',
      body: [
        'Il Software memorizza sul computer dell’Utente le proprie impostazioni, l’elenco dei player e le immagini. Le password dei Player sono conservate in forma protetta. Il Software contatta il licenziante soltanto per cercare aggiornamenti, per mostrare la pagina delle novità e, quando l’Utente sceglie di inviarlo, per recapitare un messaggio di feedback insieme a una copia delle impostazioni priva di qualsiasi password.',
      ],
    },
    {
      title: '7. AGGIORNAMENTI',
      body: [
        'Il licenziante può fornire aggiornamenti. Un aggiornamento viene installato solo se l’Utente sceglie di installarlo e viene verificato con la relativa somma di controllo pubblicata prima di essere avviato. Gli aggiornamenti sono disciplinati dal presente contratto, salvo che siano accompagnati da condizioni proprie.',
      ],
    },
    {
      title: '8. MARCHI',
      body: [
        'BrightSign è un marchio di BrightSign, LLC. Il licenziante non è affiliato a BrightSign, LLC, né da essa approvato o sponsorizzato. Tutti gli altri marchi appartengono ai rispettivi titolari.',
      ],
    },
    {
      title: '9. ESCLUSIONE DI GARANZIA',
      body: [
        'Nella misura consentita dalla legge applicabile, il Software è fornito «così com’è», senza garanzie di alcun tipo, espresse o implicite, incluse le garanzie di commerciabilità, idoneità a uno scopo particolare e non violazione di diritti di terzi.',
      ],
    },
    {
      title: '10. LIMITAZIONE DI RESPONSABILITÀ',
      body: [
        'Nella misura consentita dalla legge applicabile, il licenziante non risponde di danni indiretti, incidentali o consequenziali, mancati profitti o perdita di dati derivanti dall’uso del Software o dall’impossibilità di utilizzarlo. Resta ferma la responsabilità per dolo, colpa grave e danni alla vita, all’integrità fisica o alla salute.',
      ],
    },
    {
      title: '11. DURATA E LEGGE APPLICABILE',
      body: [
        'La presente licenza resta in vigore fino alla sua cessazione. Si estingue automaticamente in caso di violazione dei suoi termini da parte dell’Utente, che dovrà allora rimuovere il Software. Il presente contratto è regolato dalla legge della Repubblica Federale di Germania, con esclusione della Convenzione delle Nazioni Unite sui contratti di compravendita internazionale di merci.',
      ],
    },
  ],
  copyright: '© 2024–2026 Tessellink. Tutti i diritti riservati.',
};
