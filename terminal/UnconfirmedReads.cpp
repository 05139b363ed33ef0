/*
 * Keeps a row in NepotvrzenaCteni for each read that begin notes, and the records it committed, in
 * batches, in ZaznamyNepotvrzenychCteni. A beginning read first tells the untold reads of other
 * spools what it found first, then takes the next order number. The later notes address a row by
 * terminal and read id, so they change nothing unless begin has run for that read. A read's row
 * goes once the read is both settled and confirmed, or when that read itself brings the
 * confirmation. Loading joins both tables into TUnconfirmedRead entries.
 */
#include "UnconfirmedReads.h"

#include "TCommand.h"
#include "TConnection.h"
#include "TTerminalLease.h"

#include <QUuid>

#include <cmath>

namespace {

void bind(TCommand &command, const char *name, const QVariant &value)
{
    command.parameters().paramByName(QLatin1String(name)).setValue(value);
}

// A missing value becomes a null that still has the type int, so the parameter is typed the same
// either way.
QVariant optional(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

// The reads of other spools that no read has told yet what it found first.
QStringList untold(TConnection &connection, const QString &terminalCode, const QStringList &ownReads)
{
    TCommand query(&connection);
    // A null DalsiPrvni is what marks a read as untold. Reads told earlier are not selected, so
    // what the first later read told them is not overwritten by the next one.
    query.setCommandText(QStringLiteral(
        "select Cteni from NepotvrzenaCteni where (KodTerminalu = :code) and (DalsiPrvni is null)"));
    bind(query, "code", terminalCode);
    QStringList reads;
    for (const QVariantList &row : query.executeRows()) {
        const QString id = row.at(0).toString().trimmed();
        // The stored id is trimmed before the comparison, so ownReads must hold ids without
        // padding. The caller's own reads stay untold.
        if (!ownReads.contains(id))
            reads << id;
    }
    return reads;
}

void tell(TConnection &connection, const QString &terminalCode, const QStringList &reads, const QString &first,
          std::optional<int> fromOrder, std::optional<int> position)
{
    if (reads.isEmpty())
        return;
    TCommand update(&connection);
    update.setCommandText(QStringLiteral("update NepotvrzenaCteni set DalsiPrvni = :first, DalsiZCteni = :fromOrder, "
                                         "DalsiPozice = :position where (KodTerminalu = :code) and (Cteni = :id)"));
    bind(update, "first", first);
    bind(update, "fromOrder", optional(fromOrder));
    bind(update, "position", optional(position));
    bind(update, "code", terminalCode);
    // The values shared by the reads stay bound; only the id changes from one update to the next.
    for (const QString &id : reads) {
        bind(update, "id", id);
        update.execute();
    }
}

// A record's line in a row of committed records: its place, then the line the
// spool writes of it (with its own check).
QByteArray recordLine(int position, const TPendingRecord &record)
{
    // The state is set to Stored because only committed records are listed. For place 12 the
    // result is "12", a tab and the spool's line. No newline is added here or in noteCommitted, so
    // the split in load relies on the spool's line bringing its own.
    THeldRecord held;
    held.record = record;
    held.state = THeldRecord::Stored;
    return QByteArray::number(position) + '\t' + THistorySpool::recordLine(held);
}

} // namespace

// The separator U+001F keeps neighbouring fields apart: card "1" with operation "23" would
// otherwise give the same key as "12" with "3". The time, counted in days, is rounded to whole
// milliseconds, so half a day gives 43200000 and tiny floating-point differences do not change the
// key.
QString deliveryKey(const QString &terminal, const QString &card, const QString &operation, TDateTime received)
{
    return terminal + u'\x1f' + card + u'\x1f' + operation + u'\x1f'
        + QString::number(std::llround(double(received) * 86400000.0));
}

QString deliveryKey(const TPendingRecord &record)
{
    return deliveryKey(record.inTerminalID, record.keyID, record.operationID, record.received);
}

void TUnconfirmedReads::lastStays(TConnection &connection, const QString &terminalCode, const QString &readId,
                                  int position)
{
    TCommand update(&connection);
    // Setting one outcome clears the other, here and in lastAskedPast, so a read carries either
    // the place that stays or the place asked past with its count, and the latest call wins.
    update.setCommandText(QStringLiteral("update NepotvrzenaCteni set PosledniZustava = :position, "
                                         "PosledniPozadano = null, PosledniPocet = null "
                                         "where (KodTerminalu = :code) and (Cteni = :id)"));
    bind(update, "position", position);
    bind(update, "code", terminalCode);
    bind(update, "id", readId);
    update.execute();
}

void TUnconfirmedReads::lastAskedPast(TConnection &connection, const QString &terminalCode, const QString &readId,
                                      const TKeptCount &count)
{
    TCommand update(&connection);
    // Place and count are written together, because load accepts the pair only when neither is
    // null.
    update.setCommandText(QStringLiteral("update NepotvrzenaCteni set PosledniZustava = null, PosledniPozadano = "
                                         ":position, PosledniPocet = :kept "
                                         "where (KodTerminalu = :code) and (Cteni = :id)"));
    bind(update, "position", count.position);
    bind(update, "kept", count.keptCount);
    bind(update, "code", terminalCode);
    bind(update, "id", readId);
    update.execute();
}

QString TUnconfirmedReads::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Reads come back in the order begin gave them, each with its committed records keyed by place.
// Columns that are null leave their optional members unset, so "not told yet" stays distinct from
// any text that was told.
std::vector<TUnconfirmedRead> TUnconfirmedReads::load(TConnection &connection, const QString &terminalCode)
{
    TCommand reads(&connection);
    reads.setCommandText(QStringLiteral("select Cteni, Poradi, Ulozeno, Potvrzeno, DalsiPrvni, DalsiZCteni, "
                                        "DalsiPozice, PosledniZustava, PosledniPozadano, PosledniPocet "
                                        "from NepotvrzenaCteni where (KodTerminalu = :code) order by Poradi"));
    bind(reads, "code", terminalCode);
    std::vector<TUnconfirmedRead> result;
    // Holds indexes, not pointers, since the vector may move its elements as it grows.
    std::map<QString, size_t> byId;
    for (const QVariantList &row : reads.executeRows()) {
        TUnconfirmedRead read;
        read.id = row.at(0).toString().trimmed();
        read.order = row.at(1).toInt();
        read.settled = row.at(2).toInt() != 0;
        read.confirmedSince = row.at(3).toInt() != 0;
        if (!row.at(4).isNull())
            read.nextFirst = row.at(4).toString().trimmed();
        if (!row.at(5).isNull())
            read.nextFromOrder = row.at(5).toInt();
        if (!row.at(6).isNull())
            read.nextPosition = row.at(6).toInt();
        if (!row.at(7).isNull())
            read.lastStays = row.at(7).toInt();
        if (!row.at(8).isNull() && !row.at(9).isNull())
            read.lastAskedPast = TKeptCount{row.at(8).toInt(), row.at(9).toInt()};
        byId[read.id] = result.size();
        result.push_back(std::move(read));
    }
    if (result.empty())
        return result;
    TCommand records(&connection);
    // The batches need no order: the map sorts records by place, and a place met again replaces
    // the entry instead of adding a second one.
    records.setCommandText(QStringLiteral(
        "select Cteni, Zaznamy from ZaznamyNepotvrzenychCteni where (KodTerminalu = :code)"));
    bind(records, "code", terminalCode);
    for (const QVariantList &row : records.executeRows()) {
        const auto read = byId.find(row.at(0).toString().trimmed());
        // Record rows can outlive their read's row, as settled deletes only the latter; such rows
        // are passed over.
        if (read == byId.end())
            continue;
        std::map<int, TPendingRecord> &listed = result[read->second].records;
        for (const QByteArray &line : row.at(1).toByteArray().split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            bool ok = false;
            // In "12", tab, rest, the tab is at 2, so the left part gives place 12 and the spool's
            // line starts at 3. Only the first tab counts, so the spool's line may hold tabs of
            // its own. An empty piece after the last newline has no tab, leaves ok false and is
            // dropped.
            const int position = tab > 0 ? line.left(tab).toInt(&ok) : 0;
            THeldRecord held;
            // A line that does not read whole (it never should) lists nothing.
            if (ok && THistorySpool::parseRecordLine(line.mid(tab + 1), held))
                listed[position] = held.record;
        }
    }
    return result;
}

int TUnconfirmedReads::begin(TConnection &connection, const QString &terminalCode, const QString &readId,
                             const QString &copy, const QString &first, std::optional<int> fromOrder,
                             std::optional<int> position, const QStringList &ownReads)
{
    // Must come before the insert: the new row starts with no DalsiPrvni, and unless ownReads held
    // its id, the read would be told about itself.
    tell(connection, terminalCode, untold(connection, terminalCode, ownReads), first, fromOrder, position);
    TCommand last(&connection);
    last.setCommandText(QStringLiteral("select max(Poradi) from NepotvrzenaCteni where (KodTerminalu = :code)"));
    bind(last, "code", terminalCode);
    const QVariantList row = last.executeRow();
    // The maximum over no rows is null and counts as 0, so a terminal's first read gets 1, and one
    // begun while the highest order is 3 gets 4. Numbers start over once the terminal has no rows
    // left.
    const int order = (row.isEmpty() || row.at(0).isNull() ? 0 : row.at(0).toInt()) + 1;
    TCommand insert(&connection);
    insert.setCommandText(QStringLiteral("insert into NepotvrzenaCteni (KodTerminalu, Cteni, Poradi, Kopie, Od, "
                                         "Ulozeno, Potvrzeno) values (:code, :id, :poradi, :copy, :since, 0, 0)"));
    bind(insert, "code", terminalCode);
    bind(insert, "id", readId);
    bind(insert, "poradi", order);
    bind(insert, "copy", copy);
    // The start is taken from the database's clock, so reads made on different computers share one
    // time.
    bind(insert, "since", TTerminalLease::databaseNow(connection));
    insert.execute();
    return order;
}

void TUnconfirmedReads::noneDelivered(TConnection &connection, const QString &terminalCode,
                                      const QStringList &ownReads)
{
    // Unlike begin, this adds no row for the read that brought nothing; it only marks the others,
    // with no order and no place.
    const QStringList reads = untold(connection, terminalCode, ownReads);
    if (!reads.isEmpty())
        tell(connection, terminalCode, reads, QString(), std::nullopt, std::nullopt);
}

void TUnconfirmedReads::noteCommitted(TConnection &connection, const QString &terminalCode, const QString &readId,
                                      const std::vector<std::pair<int, TPendingRecord>> &records)
{
    if (records.empty())
        return;
    QByteArray lines;
    // Only a size hint to spare reallocations; longer lines still fit.
    lines.reserve(qsizetype(records.size()) * 96);
    for (const auto &[position, record] : records)
        lines += recordLine(position, record);
    // Numbered on from the read's rows so far: a record stored again (its
    // commit was not noted in the spool) is listed once, by its place.
    TCommand last(&connection);
    last.setCommandText(QStringLiteral(
        "select max(Davka) from ZaznamyNepotvrzenychCteni where (KodTerminalu = :code) and (Cteni = :id)"));
    bind(last, "code", terminalCode);
    bind(last, "id", readId);
    const QVariantList row = last.executeRow();
    // Each call adds a row of its own and leaves earlier ones as they are: after batches 1 and 2
    // this one is 3, and the first is 1.
    const int batch = (row.isEmpty() || row.at(0).isNull() ? 0 : row.at(0).toInt()) + 1;
    TCommand insert(&connection);
    insert.setCommandText(QStringLiteral("insert into ZaznamyNepotvrzenychCteni (KodTerminalu, Cteni, Davka, Zaznamy) "
                                         "values (:code, :id, :batch, :records)"));
    bind(insert, "code", terminalCode);
    bind(insert, "id", readId);
    bind(insert, "batch", batch);
    bind(insert, "records", lines);
    insert.execute();
}

void TUnconfirmedReads::settled(TConnection &connection, const QString &terminalCode, const QString &readId)
{
    // A confirmed read is deleted, and the update then finds nothing. An unconfirmed one survives
    // the delete and is marked, so that terminalConfirmed removes it later. Whichever of the two
    // events comes second takes the row away.
    for (const char *sql : {"delete from NepotvrzenaCteni where (KodTerminalu = :code) and (Cteni = :id) and "
                            "(Potvrzeno = 1)",
                            "update NepotvrzenaCteni set Ulozeno = 1 where (KodTerminalu = :code) and (Cteni = :id)"}) {
        TCommand command(&connection);
        command.setCommandText(QLatin1String(sql));
        bind(command, "code", terminalCode);
        bind(command, "id", readId);
        command.execute();
    }
}

void TUnconfirmedReads::terminalConfirmed(TConnection &connection, const QString &terminalCode, const QString &readId)
{
    // The reads still waiting in a spool learn that the terminal keeps none
    // of their records: what their spool holds is theirs alone to store.
    for (const char *sql : {"delete from ZaznamyNepotvrzenychCteni where (KodTerminalu = :code)",
                            "delete from NepotvrzenaCteni where (KodTerminalu = :code) and ((Ulozeno = 1) or "
                            "(Cteni = :id))",
                            "update NepotvrzenaCteni set Potvrzeno = 1 where (KodTerminalu = :code)",
                            "update NepotvrzenaCteni set DalsiPrvni = '' where (KodTerminalu = :code) and "
                            "(DalsiPrvni is null)"}) {
        TCommand command(&connection);
        command.setCommandText(QLatin1String(sql));
        bind(command, "code", terminalCode);
        // Of the four statements only the second names :id, so it is bound only where the
        // parameter exists.
        if (command.parameters().findParam(QStringLiteral("id")))
            bind(command, "id", readId);
        command.execute();
    }
}
