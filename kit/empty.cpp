// Keeps the screens library non-empty while its folders fill up.
