/*
 * Tests two helpers. sftpPlainText turns server bytes into one-line text, with control bytes,
 * separators and invalid UTF-8 each shown as U+FFFD and markup kept. sftpJoinPath joins a folder
 * and a path as bytes: an absolute path replaces the folder and ".." stays literal.
 */
#include "core/sftp/SftpText.h"

#include <gtest/gtest.h>

TEST(SftpText, ServerBytesBecomePlainTextOnOneLine) {
    const struct {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"plain name", QStringLiteral("plain name")},
        {"two\nlines\r", QStringLiteral("two\uFFFDlines\uFFFD")},
        {"esc\x1b[31mred\x7f", QStringLiteral("esc\uFFFD[31mred\uFFFD")},
        {"caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"bad\xff\xfe", QStringLiteral("bad\uFFFD\uFFFD")},
        {"c1\xc2\x85next\xe2\x80\xa8sep", QStringLiteral("c1\uFFFDnext\uFFFDsep")},
        {"<b>&amp;</b>", QStringLiteral("<b>&amp;</b>")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sftpPlainText(c.bytes), c.shown) << c.bytes.toStdString();
}

// An empty path gives the folder itself, and a folder's trailing slash is not doubled.
TEST(SftpText, PathsJoinWithoutDecodingTheirBytes) {
    const struct {
        QByteArray folder, path, joined;
    } cases[] = {
        {"/pub", "a", "/pub/a"},      {"/", "a", "/a"},     {"/pub/", "a\xff", "/pub/a\xff"},
        {"/pub", "/etc/x", "/etc/x"}, {"/pub", "", "/pub"}, {"/pub", "..", "/pub/.."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sftpJoinPath(c.folder, c.path), c.joined) << c.path.toStdString();
}
