#pragma once

#include <QString>
#include <optional>

// A place for passwords apart from the table files. While it is not available, callers keep passwords
// where they kept them before.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;

    virtual bool available() const = 0;
    // The password kept under `key`; nothing when there is none or the store is not available.
    virtual std::optional<QString> password(const QString& key) = 0;
    // Keeps `password` under `key`; false when the store did not take it.
    virtual bool setPassword(const QString& key, const QString& password) = 0;
    // Forgets `key`; true when nothing is kept under it any more.
    virtual bool removePassword(const QString& key) = 0;
};
