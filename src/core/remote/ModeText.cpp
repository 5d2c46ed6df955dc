/*
 * Converts between ls-style permission texts, mode bits and their octal form. permissionBits
 * checks a text's shape with isPermissionText before decoding it with permissionMode, and
 * permissionText rebuilds the text from bits.
 */
#include "core/remote/ModeText.h"

int permissionMode(const QString& text) {
    // Special bit of each class: set-user-ID, set-group-ID, sticky.
    static constexpr int special[3] = {04000, 02000, 01000};
    int mode = 0;
    for (int c = 0; c < 3; ++c) {
        // Triplet c starts at character 1 + 3c and its bits sit 3·(2−c) places up: for c = 1
        // (group), at is 4 and shift is 3, so a 'w' at character 5 sets 020.
        const int at = 1 + 3 * c;
        const int shift = 3 * (2 - c);
        auto mark = [&](int offset) { return at + offset < text.size() ? text.at(at + offset) : QChar(); };
        if (mark(0) == u'r') mode |= 4 << shift;
        if (mark(1) == u'w') mode |= 2 << shift;
        const QChar x = mark(2);
        if (x == u'x' || x == u's' || x == u't') mode |= 1 << shift;
        if ((x == u's' || x == u'S') && c < 2) mode |= special[c];
        if ((x == u't' || x == u'T') && c == 2) mode |= special[c];
    }
    return mode;
}

bool isPermissionText(const QString& text) {
    // Ten characters are needed because the checks below read up to index 9; characters after that
    // are not looked at.
    if (text.size() < 10) return false;
    for (int c = 0; c < 3; ++c) {
        const int at = 1 + 3 * c;
        if (text.at(at) != u'r' && text.at(at) != u'-') return false;
        if (text.at(at + 1) != u'w' && text.at(at + 1) != u'-') return false;
        if (!QStringView(u"xsStT-").contains(text.at(at + 2))) return false;
    }
    return true;
}

QString octalText(int mode) {
    mode &= 07777;
    // Width 4 only past 0777: 04755 gives "4755", 0644 gives "644", 0 gives "000".
    return QStringLiteral("%1").arg(mode, mode > 0777 ? 4 : 3, 8, QLatin1Char('0'));
}

int permissionBits(const QString& text) {
    return isPermissionText(text) ? permissionMode(text) : -1;
}

QString permissionText(int mode, char type) {
    if (mode < 0) return QString();
    QString text(10, u'-');
    text[0] = QLatin1Char(type);
    static const char letters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        if (mode & (0400 >> i)) text[i + 1] = QLatin1Char(letters[i]);
    // The special bits show in the execute places, lower case when execute is set as well.
    const struct { int bit; int place; char withX; char withoutX; } specials[] = {
        {04000, 3, 's', 'S'}, {02000, 6, 's', 'S'}, {01000, 9, 't', 'T'}};
    for (const auto& s : specials)
        if (mode & s.bit) text[s.place] = QLatin1Char(text[s.place] == u'x' ? s.withX : s.withoutX);
    return text;
}
