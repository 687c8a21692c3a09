/* The product's REXX support library, shipped as a sample: it holds only its
   version query. */
const char* OrvenaRexxVersion(void) { return "1.2"; }
