/*
 * Declares the columns of four tables and pairs each column list with a table name and a file
 * name. A schema is a list of FieldDef entries, each a name and a kind, in column order, and that
 * order is the position by which fields are addressed. fieldsOf builds runs of same-kind fields
 * from UTF-16 literals, and allTables returns the four specs.
 */
#include "core/tables/Schemas.h"

namespace {

// Builds one FieldDef per name, all of the given kind, keeping the order in which the names are
// given.
QList<FieldDef> fieldsOf(std::initializer_list<const char16_t*> names, FieldKind kind) {
    QList<FieldDef> fields;
    for (const char16_t* name : names)
        fields.append({QString::fromUtf16(name), kind});
    return fields;
}

} // namespace

// Here column 0, No, is Text, while in ftpServers and fileInfo it is Integer.
QList<FieldDef> permissionsSchema() {
    return {
        {QStringLiteral("No"), FieldKind::Text},
        {QStringLiteral("Name"), FieldKind::Text},
        {QStringLiteral("Type"), FieldKind::Text},
        {QStringLiteral("Icon"), FieldKind::Picture}, // reached by name only; position 3 is never addressed
        {QStringLiteral("Size"), FieldKind::Text},
        {QStringLiteral("SizeValue"), FieldKind::Integer},
        {QStringLiteral("Date"), FieldKind::Text},
        {QStringLiteral("DateValue"), FieldKind::DateTime},
        {QStringLiteral("Time"), FieldKind::Text},
        {QStringLiteral("TimeValue"), FieldKind::DateTime},
        {QStringLiteral("Permissions"), FieldKind::Text},
    };
}

QList<FieldDef> ftpEventsSchema() {
    // No, Name, Type and Size take positions 0 to 3 as text, so SizeValue lands at position 4 as
    // the only Integer column, followed by ten text columns.
    QList<FieldDef> fields = fieldsOf({u"No", u"Name", u"Type", u"Size"}, FieldKind::Text);
    fields.append({QStringLiteral("SizeValue"), FieldKind::Integer});
    fields += fieldsOf({u"Date", u"Time", u"Permissions", u"Status", u"Remote", u"Local", u"Event",
                        u"StartTime", u"EndTime", u"EventDate"},
                       FieldKind::Text);
    return fields;
}

QList<FieldDef> ftpServersSchema() {
    // No is the only Integer column; every other server setting, Port and the timeout columns
    // among them, is stored as Text.
    QList<FieldDef> fields{{QStringLiteral("No"), FieldKind::Integer}};
    fields +=
        fieldsOf({u"URLAlias",     u"FTPServer",    u"FTPServerIP",      u"UserID",        u"Password",
                  u"Port",         u"TransferType", u"UseTLS",           u"Passive",       u"PortMin",
                  u"PortMax",      u"DataPort",     u"ExentionDataPort", u"ReadTimeOut",   u"TransferTimeOut",
                  u"NATFastTrack", u"MLIS",         u"UseProxy",         u"ProxyType",     u"Host",
                  u"Address",      u"ProxyHost",    u"ProxyUserID",      u"ProxyPassword", u"ProxyPort",
                  u"EditDate",     u"EditTime"},
                 FieldKind::Text);
    // The protocol a bookmark speaks ("FTP" or "SFTP"); empty, as in files from before it, means FTP.
    fields.append({QStringLiteral("Protocol"), FieldKind::Text, true});
    return fields;
}

QList<FieldDef> fileInfoSchema() {
    // Six leading columns of mixed kinds, then six Picture columns named by size, twelve columns
    // in all.
    QList<FieldDef> fields{
        {QStringLiteral("No"), FieldKind::Integer},           {QStringLiteral("Extention"), FieldKind::Text},
        {QStringLiteral("Information"), FieldKind::LongText}, {QStringLiteral("FileType"), FieldKind::Text},
        {QStringLiteral("FileGroup"), FieldKind::Text},       {QStringLiteral("Popularity"), FieldKind::Text},
    };
    fields += fieldsOf({u"Pictures24x24", u"Pictures32x32", u"Pictures48x48", u"Pictures64x64",
                        u"Picttures128x128", u"Pictures256x256"},
                       FieldKind::Picture);
    return fields;
}

TableSpec permissionsTable() {
    // Each spec is brace-initialised from the table name, a file name and the schema built above,
    // so a fresh schema list is made on every call.
    return {QStringLiteral("Permissions"), QStringLiteral("Permisions.XML"), permissionsSchema()};
}

TableSpec ftpEventsTable() {
    return {QStringLiteral("FTPEvents"), QStringLiteral("FTPEvents.XML"), ftpEventsSchema()};
}

TableSpec ftpServersTable() {
    return {QStringLiteral("FTPServers"), QStringLiteral("FTPServers.XML"), ftpServersSchema()};
}

TableSpec fileInfoTable() {
    return {QStringLiteral("FileInfo"), QStringLiteral("FilesInfo.XML"), fileInfoSchema()};
}

QList<TableSpec> allTables() {
    // The specs come in the order fileInfo, ftpEvents, ftpServers, permissions.
    return {fileInfoTable(), ftpEventsTable(), ftpServersTable(), permissionsTable()};
}
