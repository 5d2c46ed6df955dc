#pragma once

#include "core/tables/Table.h"

#include <QHash>
#include <QSet>

class PasswordStore;

// Keeps the bookmarks' passwords in a password store while it is available, so that the table file's
// Password column stays empty; in memory every bookmark holds its password as before. A bookmark read
// with a password in its column (an older file, or one saved while no store answered) keeps it, and the
// next save moves it. Without the store, passwords stay in the column.
//
// Bookmarks of one login (user, address, port) share one entry. When they hold different passwords,
// those stay in the column and the login has no entry. An entry that no bookmark needs any more (the
// bookmark was deleted, its password cleared, its login changed) is removed at the save.
class BookmarkPasswords : public TableFileFilter {
public:
    BookmarkPasswords(PasswordStore& store, const QList<FieldDef>& schema);

    bool afterRead(std::vector<std::vector<QVariant>>& records) override;
    void beforeWrite(std::vector<std::vector<QVariant>>& records) override;

private:
    // Empty for a bookmark without an address.
    QString keyOf(const std::vector<QVariant>& record) const;

    PasswordStore& m_store;
    int m_user;
    int m_address;
    int m_server;
    int m_port;
    int m_password;
    QHash<QString, QString> m_kept; // what the store holds for the bookmarks, as far as known
    QSet<QString> m_absent;         // logins the store was asked for and had nothing
};
