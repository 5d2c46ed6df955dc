/*
 * Keeps bookmark passwords in a password store, keyed by login, and empties the Password column of
 * the table file when the store takes them. The constructor finds the columns by field name once,
 * and keyOf() turns a record into the store key of its login. afterRead() fills empty Password
 * cells from the store, while beforeWrite() stores the passwords, blanks the cells it stored and
 * deletes entries no record still uses. Both share m_kept and m_absent, which cache what the store
 * held, so each login is asked for at most once while the object lives.
 */
#include "core/bookmarks/BookmarkPasswords.h"

#include "core/keyring/PasswordKeys.h"
#include "core/keyring/PasswordStore.h"

namespace {

// Returns -1 when the schema has no field of that name; textOf() then reads every value of that
// field as empty text.
int fieldIndex(const QList<FieldDef>& schema, const char* name) {
    for (int i = 0; i < schema.size(); ++i)
        if (schema[i].name == QLatin1String(name)) return i;
    return -1;
}

QString textOf(const std::vector<QVariant>& record, int field) {
    // An unset QVariant reads as empty text, the same as a missing column.
    return field >= 0 && record[std::size_t(field)].isValid() ? record[std::size_t(field)].toString() : QString();
}

} // namespace

BookmarkPasswords::BookmarkPasswords(PasswordStore& store, const QList<FieldDef>& schema)
    : m_store(store), m_user(fieldIndex(schema, "UserID")), m_address(fieldIndex(schema, "Address")),
      m_server(fieldIndex(schema, "FTPServer")), m_port(fieldIndex(schema, "Port")),
      m_password(fieldIndex(schema, "Password")) {}

QString BookmarkPasswords::keyOf(const std::vector<QVariant>& record) const {
    // The connect bar connects to the Address; the editor's server stands in for a bookmark without one.
    QString host = textOf(record, m_address).trimmed();
    if (host.isEmpty()) host = textOf(record, m_server).trimmed();
    if (host.isEmpty()) return {};
    return serverPasswordKey(textOf(record, m_user), host, textOf(record, m_port));
}

bool BookmarkPasswords::afterRead(std::vector<std::vector<QVariant>>& records) {
    // Without a Password column there is nothing to fill and no file to rewrite.
    if (m_password < 0) return false;
    bool toMove = false;
    for (auto& record : records) {
        // Availability is checked again for each record, so a store that stops answering partway
        // leaves the remaining records as the file had them.
        if (!m_store.available()) return false;
        const QString key = keyOf(record);
        if (key.isEmpty()) continue;
        // Asked for a password in the column too: that tells whether the store answers at all, so a
        // file is rewritten only when its passwords can move.
        if (!m_kept.contains(key) && !m_absent.contains(key)) {
            // A failed lookup puts the key into neither cache when the store has stopped
            // answering, so the next read asks for it again.
            if (const std::optional<QString> found = m_store.password(key))
                m_kept.insert(key, *found);
            else if (m_store.available())
                m_absent.insert(key);
        }
        // A password already in the column wins over the store and marks the file for a move; only
        // an empty cell is filled from the cache.
        if (!textOf(record, m_password).isEmpty())
            toMove = true;
        else if (m_kept.contains(key))
            record[std::size_t(m_password)] = m_kept.value(key);
    }
    // True only when the column held a password and the store still answers, the case in which a
    // rewrite can empty that column.
    return toMove && m_store.available();
}

void BookmarkPasswords::beforeWrite(std::vector<std::vector<QVariant>>& records) {
    if (m_password < 0 || !m_store.available()) return;
    QHash<QString, QString> wanted;
    QSet<QString> differing;
    for (const auto& record : records) {
        const QString key = keyOf(record);
        const QString password = textOf(record, m_password);
        if (key.isEmpty() || password.isEmpty()) continue;
        // Example: two bookmarks of one login holding "a" and "b" put the key into differing, so
        // neither goes to the store and both keep their column.
        const auto it = wanted.constFind(key);
        if (it == wanted.constEnd())
            wanted.insert(key, password);
        else if (*it != password)
            differing.insert(key);
    }
    QSet<QString> stored;
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
        if (differing.contains(it.key())) continue;
        const auto kept = m_kept.constFind(it.key());
        if (kept == m_kept.constEnd() || *kept != it.value()) {
            // A failed write stops the loop, so this login and every later one stay out of stored
            // and keep their passwords in the column.
            if (!m_store.setPassword(it.key(), it.value())) break;
            m_kept.insert(it.key(), it.value());
            m_absent.remove(it.key());
        }
        stored.insert(it.key());
    }
    for (auto& record : records) {
        const QString key = keyOf(record);
        // Only logins the store now holds lose their column value; every other record is written
        // with its password.
        if (stored.contains(key)) record[std::size_t(m_password)] = QVariant();
    }
    // Entries no bookmark needs any more, so a cleared password does not come back at the next start.
    for (const QString& key : m_kept.keys()) {
        if (stored.contains(key) || !m_store.available()) continue;
        // A removal that fails leaves the entry in m_kept, so the next save tries it again.
        if (m_store.removePassword(key)) {
            m_kept.remove(key);
            m_absent.insert(key);
        }
    }
}
