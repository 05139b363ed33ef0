#pragma once
// Moving one field value of the SQL terminal's result between the grid and a
// file: a blob's bytes as they are, any other value as one line of text; a
// file's bytes into a blob field of the current row (posted, so the change
// log sees it).

#include <QString>

class TDataSet;
class TField;

namespace FieldValueFiles {

// Raises TGException "SQL není aktivní. Zadejte SQL dotaz a spusťte jej." or
// "Tabulka neobsahuje žádný záznam." when there is no row to work on.
void checkRow(const TDataSet *query);
// Raises "Vybrané pole nemá žádnou hodnotu (NULL)" for a NULL value.
void checkSaveValue(const TDataSet *query, const TField *field);
// Raises "Ze souboru lze načíst pouze hodnotu BLOB pole!" for other fields.
void checkLoadValue(const TDataSet *query, const TField *field);

// The file is written whole or not at all.
void saveValue(const TField &field, const QString &fileName);
// Replaces the field's value by the file's bytes and posts the row; a failure
// cancels the edit and passes on.
void loadValue(TDataSet &query, TField &field, const QString &fileName);

} // namespace FieldValueFiles
