// Keeps the suite library non-empty while its folders fill up.
