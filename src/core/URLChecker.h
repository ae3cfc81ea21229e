#pragma once

#include <QString>

// Completes a web address the user typed (vendor and manufacturer links, websites
// of web groups, the browser's address field).
class URLChecker
{
public:
    // "apple" -> "http://apple.com", "shop.example.org//a/b" ->
    // "http://shop.example.org/a/b", "https:/x.com/" -> "https://x.com".
    // The text is split at "/" into its non-empty pieces; without a scheme
    // "http://" goes in front; a host without a dot gets ".com"; the other pieces
    // follow, one "/" before each. The scheme "http:" or "https:" is recognised in
    // any case and written in lower case; a scheme but no host gives the empty
    // text, as does a text without pieces. Addresses of a few harmless other
    // schemes ("ftp://...", "mailto:...", "tel:...", "about:...") are already
    // complete and come back as typed; any other scheme ("javascript:",
    // "data:", "file:" ...) gives the empty text, because a link runs what it
    // holds when clicked. "host:8080" is a port, not a scheme. Blanks around the
    // text are ignored.
    static QString validateURLString(const QString &text);

    // The same for an address the browser opens or a website of a web group:
    // only http and https may come out. Anything else gives the empty text and,
    // in `problem`, a sentence for the user naming what was typed.
    static QString validateWebURLString(const QString &text, QString *problem);
};
