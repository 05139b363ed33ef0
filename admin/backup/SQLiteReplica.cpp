#include "SQLiteReplica.h"

#include "SQLiteDatabaseFile.h"
#include "SQLiteHandle.h"
#include "SystemErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#define SQLITE_ENABLE_SESSION 1
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kReplicaKind = 2;

QString quotedName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString quotedText(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// A table's columns as "name type pk" lines (to compare structures), and
// whether it has a primary key.
struct TTableShape {
    QStringList columns;
    bool keyed = false;
    bool operator==(const TTableShape &other) const { return columns == other.columns; }
};

// Every table of the database by name.
QMap<QString, TTableShape> tableShapes(TSQLiteHandle &db, const QString &schema = QStringLiteral("main"))
{
    QMap<QString, TTableShape> shapes;
    const QVariantList tables = db.column(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND "
                                                         "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                                              .arg(quotedName(schema)));
    for (const QVariant &t : tables) {
        const QString table = t.toString();
        sqlite3_stmt *s = nullptr;
        const QByteArray sql =
            QStringLiteral("PRAGMA %1.table_info(%2)").arg(quotedName(schema), quotedName(table)).toUtf8();
        if (sqlite3_prepare_v2(db.get(), sql.constData(), -1, &s, nullptr) != SQLITE_OK)
            db.fail(db.file());
        TTableShape shape;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)));
            shape.columns << QStringLiteral("%1 %2 %3")
                                 .arg(name,
                                      QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 2))).toUpper())
                                 .arg(sqlite3_column_int(s, 5));
            shape.keyed = shape.keyed || sqlite3_column_int(s, 5) > 0;
        }
        sqlite3_finalize(s);
        shapes.insert(table, shape);
    }
    return shapes;
}

void requireSameStructure(TSQLiteHandle &a, TSQLiteHandle &b)
{
    if (tableShapes(a) != tableShapes(b))
        throw ESQLiteFileError(QStringLiteral("Struktura databáze: \"%1\" neodpovídá struktuře databáze: \"%2\"!\r"
                                              "Databázi s replikou nelze synchronizovat.")
                                   .arg(a.file(), b.file()));
}

// Tables without a primary key cannot go through a changeset (a row has no
// identity but its values): they are refused, named, before anything runs,
// rather than left behind unnoticed.
void refuseTablesWithoutKey(TSQLiteHandle &db)
{
    QStringList unkeyed;
    const QMap<QString, TTableShape> shapes = tableShapes(db);
    for (auto it = shapes.cbegin(); it != shapes.cend(); ++it)
        if (!it.value().keyed)
            unkeyed << it.key();
    if (!unkeyed.isEmpty())
        throw ESQLiteFileError(
            QStringLiteral("Tabulky bez primárního klíče nelze replikovat: %1\rDatabázi s replikou nelze "
                           "synchronizovat, dokud tyto tabulky nemají primární klíč.")
                .arg(unkeyed.join(QStringLiteral(", "))));
}

// The changes that make the base into the database: a changeset.
QByteArray changesSinceBase(TSQLiteHandle &db, const QString &base)
{
    db.exec(QStringLiteral("ATTACH DATABASE %1 AS base").arg(quotedText(base)));
    sqlite3_session *session = nullptr;
    if (sqlite3session_create(db.get(), "main", &session) != SQLITE_OK)
        db.fail(db.file());
    std::unique_ptr<sqlite3_session, void (*)(sqlite3_session *)> guard(session, sqlite3session_delete);
    const QMap<QString, TTableShape> shapes = tableShapes(db);
    for (auto it = shapes.cbegin(); it != shapes.cend(); ++it) {
        const QByteArray table = it.key().toUtf8();
        char *error = nullptr;
        if (sqlite3session_attach(session, table.constData()) != SQLITE_OK ||
            sqlite3session_diff(session, "base", table.constData(), &error) != SQLITE_OK) {
            const QString text = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(db.get()));
            sqlite3_free(error);
            throw ESQLiteFileError(QStringLiteral("%1: %2").arg(db.file(), text));
        }
    }
    int size = 0;
    void *data = nullptr;
    if (sqlite3session_changeset(session, &size, &data) != SQLITE_OK)
        db.fail(db.file());
    const QByteArray changeset(static_cast<const char *>(data), size);
    sqlite3_free(data);
    guard.reset();
    db.exec(QStringLiteral("DETACH DATABASE base"));
    return changeset;
}

bool sameValue(sqlite3_value *a, sqlite3_value *b)
{
    if (!a || !b)
        return a == b;
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b))
        return false;
    switch (type) {
    case SQLITE_NULL: return true;
    case SQLITE_INTEGER: return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT: return sqlite3_value_double(a) == sqlite3_value_double(b);
    default: {
        const int n = sqlite3_value_bytes(a);
        return n == sqlite3_value_bytes(b) && memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(n)) == 0;
    }
    }
}

QString valueText(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return QString();
    case SQLITE_BLOB: return QStringLiteral("<binární hodnota>");
    default: return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

// Applies the replica's changes to a target whose versions win, and lists
// the replica's versions that lost.
class TChangesetApplier {
public:
    TChangesetApplier(TSQLiteHandle &target, TSQLiteHandle &replica) : m_target(target), m_replica(replica) {}

    void apply(const QByteArray &changeset)
    {
        const int rc = sqlite3changeset_apply(m_target.get(), int(changeset.size()),
                                              const_cast<char *>(changeset.constData()), nullptr, &conflict, this);
        if (rc != SQLITE_OK)
            m_target.fail(m_target.file());
    }
    QList<TReplicaConflictList::TRow> conflicts;

private:
    static int conflict(void *context, int kind, sqlite3_changeset_iter *it)
    {
        auto *self = static_cast<TChangesetApplier *>(context);
        if (kind == SQLITE_CHANGESET_FOREIGN_KEY)
            return SQLITE_CHANGESET_OMIT; // foreign keys are not enforced on these connections
        const char *table = nullptr;
        int columns = 0, op = 0, indirect = 0;
        sqlite3changeset_op(it, &table, &columns, &op, &indirect);
        const QString name = QString::fromUtf8(table);
        if (kind == SQLITE_CHANGESET_DATA || kind == SQLITE_CHANGESET_CONFLICT) {
            // A row that already holds what the change brings is no conflict.
            if (op != SQLITE_DELETE && self->alreadyThere(it, columns))
                return SQLITE_CHANGESET_OMIT;
            // A row deleted in the replica and changed here: this version stays.
            if (op == SQLITE_DELETE) {
                self->record(name, self->targetRow(it, columns));
                return SQLITE_CHANGESET_OMIT;
            }
        } else if (kind == SQLITE_CHANGESET_NOTFOUND && op == SQLITE_DELETE) {
            return SQLITE_CHANGESET_OMIT; // deleted on both sides
        }
        self->record(name, self->replicaRow(name, it, columns));
        return SQLITE_CHANGESET_OMIT;
    }

    bool alreadyThere(sqlite3_changeset_iter *it, int columns)
    {
        for (int i = 0; i < columns; ++i) {
            sqlite3_value *incoming = nullptr, *current = nullptr;
            sqlite3changeset_new(it, i, &incoming);
            if (!incoming)
                continue; // not changed by the update
            sqlite3changeset_conflict(it, i, &current);
            if (!sameValue(incoming, current))
                return false;
        }
        return true;
    }

    QStringList columnNames(const QString &table)
    {
        QStringList names;
        for (const QVariant &v :
             m_replica.column(QStringLiteral("SELECT name FROM pragma_table_info(%1)").arg(quotedText(table))))
            names << v.toString();
        return names;
    }

    QStringList targetRow(sqlite3_changeset_iter *it, int columns)
    {
        QStringList lines;
        const QStringList names = columnNames(QString::fromUtf8(tableOf(it)));
        for (int i = 0; i < columns && i < names.size(); ++i) {
            sqlite3_value *v = nullptr;
            sqlite3changeset_conflict(it, i, &v);
            lines << names[i] + QStringLiteral(":\t") + (v ? valueText(v) : QString());
        }
        return lines;
    }

    // The replica's whole row with the primary key of the change.
    QStringList replicaRow(const QString &table, sqlite3_changeset_iter *it, int columns)
    {
        unsigned char *pk = nullptr;
        int n = 0;
        sqlite3changeset_pk(it, &pk, &n);
        const QStringList names = columnNames(table);
        QStringList where;
        QList<sqlite3_value *> keys;
        for (int i = 0; i < columns && i < names.size(); ++i) {
            if (!pk[i])
                continue;
            sqlite3_value *v = nullptr;
            if (sqlite3changeset_new(it, i, &v) != SQLITE_OK || !v)
                sqlite3changeset_old(it, i, &v);
            where << quotedName(names[i]) + QStringLiteral(" IS ?");
            keys << v;
        }
        const QByteArray sql =
            QStringLiteral("SELECT * FROM %1 WHERE %2").arg(quotedName(table), where.join(QStringLiteral(" AND "))).toUtf8();
        sqlite3_stmt *s = nullptr;
        QStringList lines;
        if (sqlite3_prepare_v2(m_replica.get(), sql.constData(), -1, &s, nullptr) == SQLITE_OK) {
            for (int i = 0; i < keys.size(); ++i)
                sqlite3_bind_value(s, i + 1, keys[i]);
            if (sqlite3_step(s) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(s); ++i)
                    lines << QString::fromUtf8(sqlite3_column_name(s, i)) + QStringLiteral(":\t") +
                                 valueText(sqlite3_column_value(s, i));
        }
        sqlite3_finalize(s);
        return lines;
    }

    static const char *tableOf(sqlite3_changeset_iter *it)
    {
        const char *table = nullptr;
        int columns = 0, op = 0, indirect = 0;
        sqlite3changeset_op(it, &table, &columns, &op, &indirect);
        return table;
    }

    void record(const QString &table, const QStringList &lines) { conflicts.append({table, lines}); }

    TSQLiteHandle &m_target;
    TSQLiteHandle &m_replica;
};

} // namespace

QString replicaBasePath(const QString &replica)
{
    return replica + QStringLiteral(".base");
}

namespace {

void removeReplicaFile(const QString &file)
{
    errno = 0;
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw ESQLiteFileError(QStringLiteral("Chyba při rušení souboru: \"%1\" !\r").arg(file) +
                               getSystemErrorMessage(errno ? errno : EACCES));
}

void renameReplicaFile(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw ESQLiteFileError(QStringLiteral("Soubor repliky: \"%1\" nelze zapsat!\r").arg(to) +
                               getSystemErrorMessage(errno));
}

// The replica and its base, made whole in a folder beside the target, take
// the place of the old ones. The old base goes first: a run stopped in
// between leaves a replica without a base, which the synchronisation
// refuses, and never a replica beside another one's base.
void placeReplica(const QString &made, const QString &replica)
{
    if (sqliteDatabaseInUse(replica))
        throw ESQLiteFileError(QStringLiteral("Replika: \"%1\" je otevřená jiným programem!").arg(replica));
    removeReplicaFile(replicaBasePath(replica));
    // The old replica's journal files must never be applied to the new one.
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        removeReplicaFile(replica + QLatin1String(suffix));
    renameReplicaFile(made, replica);
    renameReplicaFile(replicaBasePath(made), replicaBasePath(replica));
    syncFolderOf(replica);
}

} // namespace

void refuseReplicaOverDatabase(const QString &database, const QString &replica)
{
    const QString target = QFileInfo(replica).canonicalFilePath();
    if (!target.isEmpty() && target == QFileInfo(database).canonicalFilePath())
        throw ESQLiteFileError(
            QStringLiteral("Cílová databáze: \"%1\" je replikovaná databáze sama, repliku do ní nelze vytvořit!").arg(replica));
}

void createSQLiteReplica(const QString &database, const QString &replica, const QString &description)
{
    refuseReplicaOverDatabase(database, replica);
    {
        TSQLiteHandle master(database, TSQLiteHandle::TMode::ReadOnly);
        refuseTablesWithoutKey(master);
    }
    const QFileInfo target(replica);
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.kvorix-replica-XXXXXX"));
    if (!work.isValid())
        throw ESQLiteFileError(QStringLiteral("Soubor repliky: \"%1\" nelze zapsat!\r").arg(replica) + work.errorString());
    const QString made = work.filePath(target.fileName());
    copySQLiteDatabase(database, made);
    copySQLiteDatabase(made, replicaBasePath(made));
    {
        TSQLiteHandle base(replicaBasePath(made), TSQLiteHandle::TMode::ReadWrite);
        base.exec(QStringLiteral("CREATE TABLE kvorix_replica (description TEXT, master TEXT)"));
        base.exec(
            QStringLiteral("INSERT INTO kvorix_replica VALUES (%1, %2)").arg(quotedText(description), quotedText(database)));
    }
    // Written last, by a connection that also takes away the journal files
    // the read-only copy left: a replica is one file to carry.
    setSQLiteReplicaKind(made, kReplicaKind);
    placeReplica(made, replica);
}

QStringList synchronizeSQLiteReplica(const QString &database, const QString &replica, TSyncType type)
{
    const QString base = replicaBasePath(replica);
    for (const QString &file : {replica, base})
        if (!QFileInfo(file).isFile())
            throw ESQLiteFileError(QStringLiteral("Soubor repliky: \"%1\" neexistuje!").arg(file));
    if (sqliteDatabaseInUse(replica))
        throw ESQLiteFileError(QStringLiteral("Replika: \"%1\" je otevřená jiným programem!").arg(replica));

    // The replica's state for this run, read from a private copy.
    QTemporaryDir work;
    const QString frozen = work.filePath(QStringLiteral("replica.db"));
    copySQLiteDatabase(replica, frozen);

    QList<TReplicaConflictList::TRow> conflicts;
    {
        TSQLiteHandle replicaNow(frozen, TSQLiteHandle::TMode::ReadWrite);
        TSQLiteHandle master(database, TSQLiteHandle::TMode::ReadWrite);
        requireSameStructure(master, replicaNow);
        refuseTablesWithoutKey(master);
        const QByteArray replicaChanges = changesSinceBase(replicaNow, base);

        // The replica's changes go onto the target in one transaction, with
        // the conflict list written before it commits: a run killed anywhere
        // leaves the target as it was or with every change, and no lost
        // version of a row unlisted.
        const auto applyTo = [&](TSQLiteHandle &target) {
            target.exec(QStringLiteral("BEGIN IMMEDIATE"));
            try {
                TChangesetApplier applier(target, replicaNow);
                applier.apply(replicaChanges);
                conflicts = applier.conflicts;
                if (!conflicts.isEmpty())
                    TReplicaConflictList(database).add(conflicts);
                target.exec(QStringLiteral("COMMIT"));
            } catch (...) {
                sqlite3_exec(target.get(), "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        };

        // The new common state, made whole beside the old base before
        // anything is replaced.
        const QString newBase = base + QStringLiteral(".new");
        const auto prepareNewBase = [&](const QString &state) {
            copySQLiteDatabase(state, newBase);
            TSQLiteHandle oldBase(base, TSQLiteHandle::TMode::ReadOnly);
            const QVariantList meta =
                oldBase.column(QStringLiteral("SELECT description || char(1) || master FROM kvorix_replica"));
            TSQLiteHandle made(newBase, TSQLiteHandle::TMode::ReadWrite);
            made.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kvorix_replica (description TEXT, master TEXT)"));
            for (const QVariant &m : meta) {
                const QStringList parts = m.toString().split(QChar(1));
                made.exec(QStringLiteral("INSERT INTO kvorix_replica VALUES (%1, %2)")
                              .arg(quotedText(parts.value(0)), quotedText(parts.value(1))));
            }
        };

        if (type == TSyncType::Export) {
            // The replica becomes the master's state with its own changes on
            // top, wherever the master did not change the same value.
            // The base is the very moment of the master the replica gets:
            // the master goes on being written meanwhile, and a row written
            // in between would otherwise count as deleted in the replica.
            const QString masterNow = work.filePath(QStringLiteral("master.db"));
            copySQLiteDatabase(database, masterNow);
            const QString exported = work.filePath(QStringLiteral("exported.db"));
            copySQLiteDatabase(masterNow, exported);
            {
                TSQLiteHandle target(exported, TSQLiteHandle::TMode::ReadWrite);
                applyTo(target);
            }
            setSQLiteReplicaKind(exported, kReplicaKind);
            prepareNewBase(masterNow);
            replaceSQLiteDatabase(exported, replica);
        } else if (type == TSyncType::ImportExport) {
            applyTo(master);
            const QString merged = work.filePath(QStringLiteral("merged.db"));
            copySQLiteDatabase(database, merged);
            setSQLiteReplicaKind(merged, kReplicaKind);
            prepareNewBase(merged);
            replaceSQLiteDatabase(merged, replica);
        } else {
            prepareNewBase(frozen);
            applyTo(master);
            setSQLiteReplicaKind(replica, kReplicaKind); // takes away the journal files of the copy
        }
    }
    // The new base takes the old one's place in one rename. The replica
    // (and the master) were replaced first: a run killed in between finds the
    // same changes again next time and finds them already there.
    if (std::rename(QFile::encodeName(base + QStringLiteral(".new")).constData(), QFile::encodeName(base).constData()) != 0)
        throw ESQLiteFileError(QStringLiteral("Soubor repliky: \"%1\" nelze zapsat!").arg(base));
    return TReplicaConflictList::format(conflicts);
}

// ---- conflict list

TReplicaConflictList::TReplicaConflictList(const QString &database) : m_store(storePath(database)) {}

QString TReplicaConflictList::storePath(const QString &database)
{
    return database + QStringLiteral(".conflicts");
}

void TReplicaConflictList::add(const QList<TRow> &rows)
{
    TSQLiteHandle store(m_store, TSQLiteHandle::TMode::Create);
    store.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS replica_conflicts (id INTEGER PRIMARY KEY, tbl TEXT, lines TEXT)"));
    store.exec(QStringLiteral("BEGIN"));
    for (const TRow &row : rows)
        store.exec(QStringLiteral("INSERT INTO replica_conflicts (tbl, lines) VALUES (%1, %2)")
                       .arg(quotedText(row.table), quotedText(row.lines.join(QLatin1Char('\n')))));
    store.exec(QStringLiteral("COMMIT"));
}

QStringList TReplicaConflictList::lines() const
{
    if (!QFileInfo(m_store).isFile())
        return {};
    TSQLiteHandle store(m_store, TSQLiteHandle::TMode::ReadOnly);
    QList<TRow> rows;
    for (const QVariant &v : store.column(QStringLiteral("SELECT tbl || char(1) || lines FROM replica_conflicts ORDER BY tbl, id"))) {
        const QString text = v.toString();
        const int cut = text.indexOf(QChar(1));
        rows.append({text.left(cut), text.mid(cut + 1).split(QLatin1Char('\n'))});
    }
    return format(rows);
}

bool TReplicaConflictList::isEmpty() const
{
    return lines().isEmpty();
}

void TReplicaConflictList::clear()
{
    QFile::remove(m_store);
}

QStringList TReplicaConflictList::format(const QList<TRow> &rows)
{
    QStringList out;
    QString current;
    bool first = true;
    for (const TRow &row : rows) {
        if (first || row.table != current) {
            if (!first)
                out << QStringLiteral("\r");
            out << QStringLiteral("Tabulka:") + row.table << QString(50, QLatin1Char('-'));
            current = row.table;
            first = false;
        }
        out << row.lines;
        out << QStringLiteral("\r");
    }
    if (!first)
        out << QStringLiteral("\r");
    return out;
}
