/* Skribon's quips, by the moment they belong to. Czech, short, kind. */
window.SKRIBON_HLASKY = {
  uploaded: [
    "Rukopis je doma! Už jsem ho celý přečetl – a mám pár postřehů.",
    "Nový text! Čichám inkoust a čerstvé nápady.",
    "Vítej, rukopise. Budeme přátelé, i když ti občas něco vytknu."
  ],
  // Only when the automatic typography pass made a version of its own.
  uploaded_typography: [
    "Nahráno. Uvozovky jsem učesal, zbytek nechám na vás.",
    "Rukopis je doma a typografie učesaná – opravená verze je ta nejnovější."
  ],
  saved: [
    "Uloženo. Ani čárka se neztratila.",
    "Máte to v suchu. Já bych si dal čaj.",
    "Uloženo! Každá verze je krok blíž k poslední tečce.",
    "Pěkně. Tahle věta se mi líbí víc než ta předtím."
  ],
  export: [
    "Kopie je na cestě. Ať se jí ve světě daří!",
    "Export hotov. Rukopis si vzal kabát a vyrazil ven.",
    "Posílám dál. Držím palce – tedy pero."
  ],
  export_failed: [
    "Export se nepovedl. Zkusíme to znovu?",
    "Hmm, kopie se někde zasekla. Podívejte se prosím na hlášku nahoře."
  ],
  welcome: [
    "Ahoj, já jsem Skribon. Hlídám opakování, překlepy a uvozovky.",
    "Dobrý den! Klikněte na podtržené slovo a já poradím."
  ],
  greeting: [
    "Hezký den k psaní!",
    "Tak co dneska napíšeme?",
    "Pero nabroušené, papír připravený.",
    "Jsem tady, kdybyste mě potřebovali."
  ],
  library_empty: [
    "Tady je nějak prázdno. Přetáhněte sem první rukopis!",
    "Knihovna čeká na první knihu. Já taky."
  ],
  no_findings: [
    "Čisté jako nový list. Nemám co vytknout!",
    "Žádné nálezy. Jsem skoro nezaměstnaný."
  ],
  many_findings: [
    "Je tu toho víc. Vezmeme to pěkně od největší skupiny.",
    "Hodně postřehů neznamená špatný text – jen pilného Skribona."
  ],
  dismiss: [
    "Dobře, tohle nechám být.",
    "Beru zpět. Autor má vždycky poslední slovo.",
    "Zmizelo. Jako by tam nikdy nebylo."
  ],
  whitelist: [
    "Zapsáno. To slovo už nebudu podtrhávat.",
    "Aha, vlastní jméno! Už si ho pamatuji."
  ],
  replaced: [
    "Opraveno. Nezapomeňte uložit.",
    "Lepší! Uložíte to Ctrl+S?"
  ],
  tip: [
    "Tip: Ctrl+S uloží, Ctrl+B ztuční, Ctrl+I nakloní.",
    "Tip: Na kartě Přehled uvidíte, jak se tempo vyprávění mění kapitolu po kapitole.",
    "Tip: Klik na nález vpravo vás přenese přímo na místo v textu.",
    "Tip: Slova, která nejsou chyba, přidejte do slovníku – třeba jména postav.",
    "Tip: Vlastní berličková slova si nastavíte v sekci Vlastní slova.",
    "Víte, že normostrana má 1800 znaků? Já to vím, počítám je rád.",
    "Opakování nablízko čtenář slyší, i když čte potichu."
  ],
  overview: [
    "Tady je váš text z ptačí perspektivy.",
    "Křivky neklamou. Klikněte do grafu a skočím tam s vámi."
  ],
  diff: [
    "Porovnávám verze. Zelené přibylo, červené ubylo.",
    "Podívejme, kolik opakování jste vyřešili!"
  ],
  night_on: ["Noční směna. Ztlumil jsem světla.", "Psaní při lampičce má své kouzlo."],
  night_off: ["Dobré ráno! Rozsvíceno.", "Zpátky za denního světla."],
  sound_on: ["Ťuk ťuk ťuk – psací stroj je připraven!", "Slyšíte to klapání? To je zvuk literatury."],
  sound_off: ["Ticho po pěšině. Píšeme potichu."],
  idle: [
    "Chrrr… Ach, promiňte, jen jsem si na chvíli zdříml.",
    "Múza si dala přestávku? Já taky.",
    "Někdy je nejlepší věta ta, kterou zítra škrtnete."
  ],
  wake: ["Jsem vzhůru! Pokračujeme?"],
  hidden: ["Dobře, schovám se. Zavolejte mě přepínačem nahoře."]
};
