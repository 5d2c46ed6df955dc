/*
 * Implements an in-memory dataset with a cursor. TTable loads records from a table file, keeps
 * them in arrival order tagged with a rising sequence number, can present them through a sorted
 * view built from an active index, and writes them back on close when they changed. Changes go
 * through a state machine: edit or append fill m_buffer from a record or with nulls, TField writes
 * land in that buffer, and post or cancel return the table to Browse. TField is a per-column view
 * that reads the current value through its table and converts between the stored kind and text,
 * integers, date-times or pictures. Navigation keeps m_cur, m_bof and m_eof consistent and emits
 * signals unless quiet, and a bulk update emits one reset and one scroll at its outermost end.
 */
#include "core/tables/Table.h"

#include "core/base/Errors.h"
#include "core/tables/TableStorage.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

// Used to print date-times and, first, to parse them; parsing falls back to ISO with milliseconds.
const QString dateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The engine stores each kind as one type (text QString, integer int, date-time QDateTime, picture
// QImage, or StoredPicture when read from a file) and null as an invalid QVariant, so the values can be
// read without conversion.
template <class T> const T& stored(const QVariant& v) {
    // Reads the payload without a type check, so T must match the kind's stored type, and callers
    // test isValid first because a null QVariant has no payload.
    return *static_cast<const T*>(v.constData());
}

int compareValues(FieldKind kind, const QVariant& a, const QVariant& b, bool caseInsensitive) {
    // Nulls sort before any value and equal each other: a null against a value gives -1, a value
    // against a null gives 1.
    if (!a.isValid() || !b.isValid()) return int(a.isValid()) - int(b.isValid());
    switch (kind) {
    case FieldKind::Text:
    case FieldKind::LongText:
        return QString::compare(stored<QString>(a), stored<QString>(b),
                                caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    case FieldKind::Integer:
        // The three-way compare uses no subtraction, so extreme ints cannot overflow.
        return (stored<int>(a) > stored<int>(b)) - (stored<int>(a) < stored<int>(b));
    case FieldKind::DateTime:
        return (stored<QDateTime>(a) > stored<QDateTime>(b)) - (stored<QDateTime>(a) < stored<QDateTime>(b));
    case FieldKind::Picture:
        // Pictures have no order and compare as equal.
        break;
    }
    return 0;
}

// A text's integer value, or nothing when it holds no number.
std::optional<qint64> numberIn(const QString& text) {
    bool ok = false;
    // Surrounding spaces are ignored; "12a" or an empty text gives nothing.
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

int compareNumbers(FieldKind kind, const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid()) return int(a.isValid()) - int(b.isValid());
    if (kind == FieldKind::Integer) {
        // Integers compare as unsigned 32-bit, so a negative value sorts after every non-negative
        // one, e.g. -1 is taken as 4294967295.
        const quint32 x = quint32(stored<int>(a)), y = quint32(stored<int>(b));
        return (x > y) - (x < y);
    }
    // DateTime falls back to the ordinary comparison, and Picture to equal.
    if (kind != FieldKind::Text && kind != FieldKind::LongText) return compareValues(kind, a, b, true);
    const std::optional<qint64> x = numberIn(stored<QString>(a)), y = numberIn(stored<QString>(b));
    // A text holding no number sorts before one that holds a number, and two such texts compare
    // equal, e.g. "abc" before "7", "x" equal to "y".
    if (!x || !y) return int(x.has_value()) - int(y.has_value());
    return (*x > *y) - (*x < *y);
}

[[noreturn]] void notAnInteger(const QString& text, const QString& field) {
    throw QeltoError(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, field));
}

int parseInteger(const QString& text, const QString& field) {
    bool ok = false;
    // Values outside int, such as "3000000000", fail like non-numbers, because toInt reports them
    // as not ok.
    const int value = text.trimmed().toInt(&ok);
    if (!ok) notAnInteger(text, field);
    return value;
}

QDateTime parseDateTime(const QString& text) {
    QDateTime value = QDateTime::fromString(text, dateTimeFormat);
    if (!value.isValid()) value = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!value.isValid()) throw QeltoError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return value;
}

} // namespace

// ---- TField ----

const QString& TField::name() const {
    // The name is looked up in the schema by position on each call; TField holds no copy of it.
    return m_table->m_schema[m_pos].name;
}

FieldKind TField::kind() const {
    return m_table->m_schema[m_pos].kind;
}

const QVariant& TField::value() const {
    // Comes from the edit buffer, the current record or a shared null, depending on the table's
    // state.
    return m_table->currentValue(m_pos);
}

void TField::write(QVariant value) {
    // Throws unless the table is in Edit or Insert.
    m_table->writeValue(m_pos, std::move(value));
}

bool TField::isNull() const {
    return !value().isValid();
}

void TField::clear() {
    write(QVariant());
}

QString TField::asString() const {
    const QVariant& v = value();
    // Null reads as an empty string for every kind, so a null and an empty text look alike here.
    if (!v.isValid()) return {};
    switch (kind()) {
    case FieldKind::Text:
    case FieldKind::LongText:
        return stored<QString>(v);
    case FieldKind::Integer:
        return QString::number(stored<int>(v));
    case FieldKind::DateTime:
        return stored<QDateTime>(v).toString(dateTimeFormat);
    case FieldKind::Picture:
        break;
    }
    return {};
}

void TField::setAsString(const QString& text) {
    // Empty text stores null rather than an empty string, for every kind including Picture.
    if (text.isEmpty()) {
        clear();
        return;
    }
    switch (kind()) {
    case FieldKind::Text:
    case FieldKind::LongText:
        write(text);
        return;
    case FieldKind::Integer:
        // A text that is not an int throws a QeltoError naming the field.
        write(parseInteger(text, name()));
        return;
    case FieldKind::DateTime:
        write(parseDateTime(text));
        return;
    case FieldKind::Picture:
        break;
    }
    // Only Picture reaches this point.
    m_table->fail(QStringLiteral("Field '%1' cannot take text").arg(name()));
}

int TField::asInteger() const {
    const QVariant& v = value();
    // Null reads as 0.
    if (!v.isValid()) return 0;
    switch (kind()) {
    case FieldKind::Integer:
        return stored<int>(v);
    case FieldKind::Text:
    case FieldKind::LongText:
        // Text columns are parsed on each read, so a non-numeric text throws here.
        return parseInteger(stored<QString>(v), name());
    case FieldKind::DateTime:
    case FieldKind::Picture:
        break;
    }
    m_table->fail(QStringLiteral("Field '%1' cannot be read as an integer").arg(name()));
}

void TField::setAsInteger(int value) {
    switch (kind()) {
    case FieldKind::Integer:
        write(value);
        return;
    case FieldKind::Text:
    case FieldKind::LongText:
        write(QString::number(value));
        return;
    case FieldKind::DateTime:
    case FieldKind::Picture:
        break;
    }
    m_table->fail(QStringLiteral("Field '%1' cannot take an integer").arg(name()));
}

QDateTime TField::asDateTime() const {
    const QVariant& v = value();
    // Null reads as an invalid QDateTime.
    if (!v.isValid()) return {};
    switch (kind()) {
    case FieldKind::DateTime:
        return stored<QDateTime>(v);
    case FieldKind::Text:
    case FieldKind::LongText:
        return parseDateTime(stored<QString>(v));
    case FieldKind::Integer:
    case FieldKind::Picture:
        break;
    }
    m_table->fail(QStringLiteral("Field '%1' cannot be read as a date and time").arg(name()));
}

void TField::setAsDateTime(const QDateTime& value) {
    switch (kind()) {
    case FieldKind::DateTime:
        // An invalid date-time is stored as null, never as an invalid value.
        write(value.isValid() ? QVariant(value) : QVariant());
        return;
    case FieldKind::Text:
    case FieldKind::LongText:
        // Text columns take the value formatted with dateTimeFormat, which asDateTime parses back.
        write(value.isValid() ? QVariant(value.toString(dateTimeFormat)) : QVariant());
        return;
    case FieldKind::Integer:
    case FieldKind::Picture:
        break;
    }
    m_table->fail(QStringLiteral("Field '%1' cannot take a date and time").arg(name()));
}

QImage TField::picture() const {
    const QVariant& v = value();
    if (kind() != FieldKind::Picture || !v.isValid()) return {};
    return pictureOf(v); // pictures read from a file are decoded on first use
}

void TField::assign(const QImage& image) {
    if (kind() != FieldKind::Picture)
        m_table->fail(QStringLiteral("Field '%1' cannot take a picture").arg(name()));
    // A null image clears the field.
    write(image.isNull() ? QVariant() : QVariant(image));
}

// ---- TTable: life cycle ----

TTable::TTable(QString tableName, QList<FieldDef> schema, QObject* parent)
    : QObject(parent), m_tableName(std::move(tableName)), m_schema(std::move(schema)) {
    // One TField per schema column, each holding its position; fields(pos) and fieldByName hand
    // out these same objects.
    for (int i = 0; i < int(m_schema.size()); ++i)
        m_fields.emplace_back(new TField(this, i));
}

TTable::~TTable() {
    try {
        // close may save and so throw; the destructor logs the error instead of letting it escape.
        close();
    } catch (const QeltoError& e) {
        qWarning("%s", e.what());
    }
}

QString TTable::prefixed(const QString& text) const {
    return m_tableName + u": " + text;
}

void TTable::fail(const QString& text) const {
    throw QeltoError(prefixed(text));
}

void TTable::checkActive() const {
    if (!active()) fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TTable::setActive(bool on) {
    if (on)
        open();
    else
        close();
}

void TTable::open() {
    if (active()) return;
    // Opening needs an existing file; createDataSet makes an empty dataset instead.
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        fail(QStringLiteral("Missing data provider or data packet"));
    std::vector<TableRecordValues> loaded = readTableFile(m_tableName, m_fileName, m_schema);
    // When the filter reports that it changed the loaded records, the table is marked dirty so
    // close writes them back.
    const bool rewrite = m_fileFilter && m_fileFilter->afterRead(loaded);
    resetRecords();
    for (auto& values : loaded)
        m_records.push_back(std::unique_ptr<Record>(new Record{m_nextSeq++, std::move(values)}));
    m_state = TableState::Browse;
    m_dirty = rewrite;
    // Applies any active index to the new records and puts the cursor on the first row.
    rebuildOrder(nullptr);
    reset();
    scrolled();
}

void TTable::createDataSet() {
    // An open table is closed first, which saves it if needed.
    close();
    resetRecords();
    m_state = TableState::Browse;
    // Dirty, so that close writes the new empty dataset even if nothing is added.
    m_dirty = true;
    rebuildOrder(nullptr);
    reset();
    scrolled();
}

void TTable::close() {
    if (!active()) return;
    // Unposted changes are dropped, not posted.
    if (m_state != TableState::Browse) {
        m_state = TableState::Browse;
        m_buffer.clear();
        m_modified = false;
    }
    // A table with a file name is written when changed, or when its file does not exist yet.
    if (!m_fileName.isEmpty() && (m_dirty || !QFileInfo::exists(m_fileName)))
        saveToFile(m_fileName); // on failure the table stays open with its data
    resetRecords();
    m_state = TableState::Inactive;
    m_cur = -1;
    m_bof = m_eof = true;
    reset();
}

void TTable::saveToFile(const QString& fileName) const {
    std::vector<const TableRecordValues*> records;
    records.reserve(std::size_t(m_records.size()));
    std::vector<TableRecordValues> filtered;
    // With a filter, copies are passed to beforeWrite, so whatever it does to them never reaches
    // the records in memory; without one, pointers to the records are written directly.
    if (m_fileFilter) {
        filtered.reserve(std::size_t(m_records.size()));
        m_records.forEach([&](const std::unique_ptr<Record>& r) { filtered.push_back(r->values); });
        m_fileFilter->beforeWrite(filtered);
        // Pointers are taken only after filtered is complete, so they stay valid through the
        // write.
        for (const TableRecordValues& values : filtered)
            records.push_back(&values);
    } else {
        m_records.forEach([&](const std::unique_ptr<Record>& r) { records.push_back(&r->values); });
    }
    writeTableFile(m_tableName, fileName, m_schema, records);
}

void TTable::resetRecords() {
    m_records.clear();
    m_order.clear();
}

void TTable::scrolled() {
    if (!quiet()) emit afterScroll();
}

void TTable::reset() {
    if (!quiet()) emit dataReset();
}

void TTable::beginBulkUpdate() {
    ++m_bulk;
}

void TTable::endBulkUpdate() {
    // Unbalanced end calls are ignored; only the call that brings the count to zero emits.
    if (m_bulk == 0 || --m_bulk > 0) return;
    emit dataReset();
    emit afterScroll();
}

// ---- TTable: records ----

int TTable::recordCount() const {
    return active() ? int(m_records.size()) : 0;
}

int TTable::recNo() const {
    // A row being inserted has no number yet.
    return m_state == TableState::Insert ? -1 : m_cur;
}

TTable::Record* TTable::recordAt(int row) const {
    // Without an active index a row is a record in arrival order; with one, a slot of the sorted
    // view m_order.
    return m_activeIndex.isEmpty() ? m_records.at(row).get() : m_order.at(row);
}

QVariant TTable::value(int row, int field) const {
    // Out-of-range rows or fields give null instead of failing.
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount()) return {};
    return recordAt(row)->values[field];
}

const QVariant& TTable::currentValue(int pos) const {
    // The result is returned by reference, so one static null serves every state that has no
    // current row.
    static const QVariant null;
    if (m_state == TableState::Edit || m_state == TableState::Insert) return m_buffer[pos];
    if (m_state == TableState::Browse && m_cur >= 0) return recordAt(m_cur)->values[pos];
    return null;
}

void TTable::writeValue(int pos, QVariant value) {
    if (m_state != TableState::Edit && m_state != TableState::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    m_buffer[pos] = std::move(value);
    m_modified = true;
}

void TTable::checkBrowseMode() {
    // Leaving Edit or Insert posts if a field was written and cancels otherwise; each move calls
    // this first.
    if (m_state == TableState::Edit || m_state == TableState::Insert) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

void TTable::emptyDataSet() {
    checkActive();
    m_state = TableState::Browse;
    m_buffer.clear();
    m_modified = false;
    // Emptying an already empty table does not mark it dirty.
    if (!m_records.empty()) m_dirty = true;
    resetRecords();
    m_cur = -1;
    m_bof = m_eof = true;
    reset();
    scrolled();
}

void TTable::append() {
    checkActive();
    checkBrowseMode();
    // The new row starts with one null per field.
    m_buffer.assign(std::size_t(fieldCount()), QVariant());
    m_modified = false;
    m_state = TableState::Insert;
    scrolled();
}

void TTable::edit() {
    checkActive();
    if (m_state != TableState::Browse) return;
    // Editing an empty table turns into an append.
    if (m_records.empty()) {
        append();
        return;
    }
    // The buffer is a copy; the record itself changes only on post.
    m_buffer = recordAt(m_cur)->values;
    m_modified = false;
    m_state = TableState::Edit;
}

void TTable::post() {
    checkActive();
    if (m_state == TableState::Edit) {
        // Writing back the same values (the start-up renumbering of the catalogue) is no change to save.
        if (recordAt(m_cur)->values != m_buffer) m_dirty = true;
        recordAt(m_cur)->values = std::move(m_buffer);
        m_buffer.clear();
        m_state = TableState::Browse;
        m_modified = false;
        if (!quiet()) emit rowChanged(m_cur);
        scrolled();
        return;
    }
    if (m_state != TableState::Insert) return;

    // The new record takes the next sequence number, so it joins the end of m_records in arrival
    // order.
    auto record = std::unique_ptr<Record>(new Record{m_nextSeq++, std::move(m_buffer)});
    Record* raw = record.get();
    m_buffer.clear();
    const bool indexed = !m_activeIndex.isEmpty();
    // After the records of equal key, so equal keys stay in the order they came.
    const int pos =
        indexed
            ? int(m_order.partitionPoint([&](const Record* r) { return !keyLess(raw->values, r->values); }))
            : int(m_records.size());
    // Views hear of the row before it exists; e.g. keys 1, 2, 2, 3 and a new key 2 give pos 3.
    if (!quiet()) emit rowAboutToBeInserted(pos);
    m_records.push_back(std::move(record));
    if (indexed) m_order.insert(pos, raw);
    m_state = TableState::Browse;
    m_modified = false;
    m_dirty = true;
    // The cursor moves to the new row in the current order.
    m_cur = pos;
    m_bof = m_eof = false;
    if (!quiet()) emit rowInserted(pos);
    scrolled();
}

void TTable::cancel() {
    checkActive();
    if (m_state == TableState::Browse) return;
    m_state = TableState::Browse;
    m_buffer.clear();
    m_modified = false;
    scrolled();
}

void TTable::remove() {
    checkActive();
    if (m_state == TableState::Insert) {
        // Deleting while inserting only drops the unposted row.
        cancel();
        return;
    }
    if (m_records.empty()) fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    m_state = TableState::Browse;
    m_buffer.clear();
    m_modified = false;

    const int pos = m_cur;
    // m_records stays sorted by seq, so seq finds the record there by binary search whatever its
    // row in the sorted view.
    const quint64 seq = recordAt(pos)->seq;
    if (!quiet()) emit rowAboutToBeRemoved(pos);
    if (!m_activeIndex.isEmpty()) m_order.take(pos);
    m_records.take(m_records.partitionPoint([&](const std::unique_ptr<Record>& r) { return r->seq < seq; }));
    m_dirty = true;
    const int count = recordCount();
    if (count == 0) {
        m_cur = -1;
        m_bof = m_eof = true;
    } else {
        m_bof = false;
        // Deleting the last row leaves the cursor on the new last row with eof set: with 3 rows
        // and the cursor at 2, count becomes 2, eof true, cursor 1.
        m_eof = m_cur >= count;
        m_cur = std::min(m_cur, count - 1);
    }
    if (!quiet()) emit rowRemoved(pos);
    scrolled();
}

// ---- TTable: moving ----

void TTable::first() {
    checkActive();
    checkBrowseMode();
    // bof is set even when there are records; eof only when empty.
    m_cur = m_records.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_records.empty();
    scrolled();
}

void TTable::last() {
    checkActive();
    checkBrowseMode();
    // On an empty table this gives -1.
    m_cur = recordCount() - 1;
    m_eof = true;
    m_bof = m_records.empty();
    scrolled();
}

void TTable::next() {
    checkActive();
    checkBrowseMode();
    if (m_cur + 1 < recordCount()) {
        ++m_cur;
        m_bof = m_eof = false;
    } else {
        // At the last row, next only sets eof; the cursor stays.
        m_eof = true;
    }
    scrolled();
}

void TTable::prior() {
    checkActive();
    checkBrowseMode();
    if (m_cur > 0) {
        --m_cur;
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
    scrolled();
}

void TTable::moveTo(int row) {
    checkActive();
    checkBrowseMode();
    // Out-of-range rows are ignored without an error, though pending changes have already been
    // settled.
    if (row < 0 || row >= recordCount()) return;
    m_cur = row;
    m_bof = m_eof = false;
    scrolled();
}

// ---- TTable: fields ----

TField& TTable::fields(int pos) {
    if (pos < 0 || pos >= fieldCount()) fail(QStringLiteral("Field index out of range"));
    return *m_fields[std::size_t(pos)];
}

TField* TTable::findField(const QString& name) {
    // Case-insensitive; the first match in schema order wins.
    for (auto& field : m_fields)
        if (field->name().compare(name, Qt::CaseInsensitive) == 0) return field.get();
    return nullptr;
}

TField& TTable::fieldByName(const QString& name) {
    TField* field = findField(name);
    if (!field) fail(QStringLiteral("Field '%1' not found").arg(name));
    return *field;
}

// ---- TTable: indexes ----

const TTable::IndexDef* TTable::findIndex(const QString& name) const {
    for (const IndexDef& def : m_indexes)
        if (def.name.compare(name, Qt::CaseInsensitive) == 0) return &def;
    return nullptr;
}

bool TTable::keyLess(const std::vector<QVariant>& a, const std::vector<QVariant>& b) const {
    // The index fields compare in order and the first unequal one decides; equal keys are not
    // less, which lets stable_sort and post keep arrival order among them.
    for (int pos : m_indexFields) {
        // Numeric indexes read text columns as numbers; others compare values as stored, with the
        // index's case rule.
        const int c = m_indexValues == IndexValues::Numeric
                          ? compareNumbers(m_schema[pos].kind, a[pos], b[pos])
                          : compareValues(m_schema[pos].kind, a[pos], b[pos], m_indexCaseInsensitive);
        if (c != 0) return c < 0;
    }
    return false;
}

int TTable::positionOf(const Record* record) const {
    // Without an index the row is found by binary search on seq; with one, by a linear scan of
    // m_order, giving -1 when absent.
    if (m_activeIndex.isEmpty())
        return int(
            m_records.partitionPoint([&](const std::unique_ptr<Record>& r) { return r->seq < record->seq; }));
    for (int row = 0; row < int(m_order.size()); ++row)
        if (m_order.at(row) == record) return row;
    return -1;
}

// Puts the records in the active order and keeps `keepCurrent` current (else the first record).
void TTable::rebuildOrder(const Record* keepCurrent) {
    m_order.clear();
    if (!active()) return;
    if (!m_activeIndex.isEmpty()) {
        std::vector<Record*> sorted;
        sorted.reserve(std::size_t(m_records.size()));
        m_records.forEach([&](const std::unique_ptr<Record>& r) { sorted.push_back(r.get()); });
        // stable_sort keeps records with equal keys in arrival order, matching where post inserts
        // them.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const Record* a, const Record* b) { return keyLess(a->values, b->values); });
        m_order.assign(std::move(sorted));
    }
    m_cur = keepCurrent ? positionOf(keepCurrent) : (m_records.empty() ? -1 : 0);
    // bof is set at row 0 and when empty; eof only when empty.
    m_bof = m_cur <= 0;
    m_eof = m_records.empty();
}

void TTable::addIndex(const QString& name, const QString& fields, bool caseInsensitive, IndexValues values) {
    IndexDef def{name, {}, caseInsensitive, values};
    // fields is a semicolon list such as "Name; Size", each name looked up case-insensitively; an
    // unknown name or a Picture column throws before any index changes.
    for (const QString& part : fields.split(u';')) {
        const TField& field = fieldByName(part.trimmed());
        if (field.kind() == FieldKind::Picture)
            fail(QStringLiteral("Field '%1' cannot be used in an index").arg(field.name()));
        def.fields.append(field.position());
    }
    // A new definition replaces one of the same name; if that one is active, the order is rebuilt
    // with the new fields.
    m_indexes.removeIf([&](const IndexDef& d) { return d.name.compare(name, Qt::CaseInsensitive) == 0; });
    m_indexes.append(def);
    if (!m_activeIndex.isEmpty() && m_activeIndex.compare(name, Qt::CaseInsensitive) == 0)
        activateIndex(&m_indexes.back());
}

void TTable::deleteIndex(const QString& name) {
    if (!findIndex(name)) fail(QStringLiteral("Index '%1' not found").arg(name));
    // The order falls back to arrival order while the definition still exists, then the definition
    // is removed.
    if (m_activeIndex.compare(name, Qt::CaseInsensitive) == 0) setIndexName(QString());
    m_indexes.removeIf([&](const IndexDef& d) { return d.name.compare(name, Qt::CaseInsensitive) == 0; });
}

void TTable::setIndexName(const QString& name) {
    // Setting the active name again, in any case, does nothing; an empty name returns to arrival
    // order.
    if (m_activeIndex.compare(name, Qt::CaseInsensitive) == 0) return;
    const IndexDef* def = nullptr;
    if (!name.isEmpty()) {
        def = findIndex(name);
        if (!def) fail(QStringLiteral("Index '%1' not found").arg(name));
    }
    activateIndex(def);
}

void TTable::activateIndex(const IndexDef* def) {
    // Pending changes are settled before the order changes.
    if (active()) checkBrowseMode();
    // The current record stays current across the reorder.
    const Record* current = (active() && m_cur >= 0) ? recordAt(m_cur) : nullptr;
    m_activeIndex = def ? def->name : QString();
    m_indexFields = def ? def->fields : QList<int>();
    m_indexCaseInsensitive = def && def->caseInsensitive;
    m_indexValues = def ? def->values : IndexValues::AsStored;
    rebuildOrder(current);
    if (active()) {
        reset();
        scrolled();
    }
}

// ---- composite operations ----

void SortAndRenumber(TTable& table, const QString& key, IndexValues values) {
    // Any active index is dropped first, and an index named Sort takes its place.
    if (!table.indexName().isEmpty()) table.deleteIndex(table.indexName());
    table.addIndex(QStringLiteral("Sort"), key, true, values);
    table.setIndexName(QStringLiteral("Sort"));
    table.updateIndexDefs();
    table.first();
    const int n = table.recordCount();
    // Writes 1 to n into column 0 in sorted order; posting in Edit does not re-sort, so next walks
    // the rows in the order set here.
    for (int i = 1; i <= n; ++i) {
        table.edit();
        // setAsString parses the number for an Integer column 0 and keeps it as text for a Text
        // one.
        table.fields(0).setAsString(QString::number(i));
        table.post();
        table.next();
    }
    table.first();
}

void DropSortIndex(TTable& table) {
    // Drops whichever index is active, whatever its name, and the table returns to arrival order.
    if (!table.indexName().isEmpty()) table.deleteIndex(table.indexName());
}
