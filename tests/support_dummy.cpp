// Keeps the test support library non-empty before the first helper arrives.
