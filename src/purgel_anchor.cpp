// Keeps the purgel library non-empty while its folders fill up.
