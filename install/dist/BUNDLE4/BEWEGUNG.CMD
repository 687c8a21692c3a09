/* BEWEGUNG.CMD: kleines REXX-Beispiel */
do i = 1 to 5
  say copies(' ', i) || '*'
end
exit 0
