; Beispielmakro: ruft die Startseite auf
MAKRO Startseite
  SENDE "*0#"
ENDE
