// Keeps the stub library non-empty while its folders fill up.
