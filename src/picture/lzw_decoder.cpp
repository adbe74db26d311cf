// Filled in with the picture decoder.
