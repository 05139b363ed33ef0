#pragma once
// The named commands of the SQL terminal, kept in the window's settings:
// "SQLCommands" (children in insertion order) holds one container per command,
// named by the command's name (compared without regard to case), with its text
// under "SQLText". There is always at least one command; an empty set gets
// "SQL 1".

#include <QString>
#include <QStringList>

class TGConfigurationContainer;

class TSQLCommands {
public:
    // Takes (creates) "SQLCommands" in the settings.
    explicit TSQLCommands(TGConfigurationContainer &settings);

    QStringList names() const;
    int count() const;
    bool exists(const QString &name) const;
    QString text(const QString &name) const;
    void setText(const QString &name, const QString &text);

    // "SQL " and the number of commands plus 1.
    QString proposedName() const;
    // Why a name cannot be a new name ("Název SQL příkazu musí být zadán!",
    // "SQL příkaz s takovým názvem již existuje!"); empty when it can.
    QString newNameError(const QString &name) const;
    // Raises with newNameError's text.
    void add(const QString &name, const QString &text);
    // An unchanged name (exactly as it was) changes nothing.
    void rename(const QString &oldName, const QString &newName);
    // Removes the command; the last one gone, "SQL 1" comes back empty.
    void remove(const QString &name);

    // The name of a command loaded from a file: the file's name, then
    // " (2)", " (3)" ... until it is free.
    QString nameForFile(const QString &fileName) const;
    // A command taken from a list window's query: its class name and a running
    // number from 1 in parentheses (an existing one is overwritten).
    static QString nameForList(const QString &className, int number);
    void put(const QString &name, const QString &text);

    // The height of the result panel ("P_DBGrid.Height", 160 when missing).
    static int resultPanelHeight(const TGConfigurationContainer &settings);
    static void setResultPanelHeight(TGConfigurationContainer &settings, int height);

private:
    TGConfigurationContainer *command(const QString &name) const;
    void ensureOne();
    TGConfigurationContainer *m_commands;
};
