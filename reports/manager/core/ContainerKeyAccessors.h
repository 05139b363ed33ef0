#pragma once
// The getter and setter of a key of an object's container (its member
// m_container): the key's default is what an absent key gives, and a value
// equal to the default is not stored.

#define KVORIX_STRING_KEY(Class, getter, setter, key, def)                                                    \
    QString Class::getter() const { return m_container.currentGetStringDefault(QStringLiteral(key), def); } \
    void Class::setter(const QString &v) { m_container.currentSetStringDefault(QStringLiteral(key), v, def); }
#define KVORIX_BOOL_KEY(Class, getter, setter, key)                                                          \
    bool Class::getter() const { return m_container.currentGetBooleanDefault(QStringLiteral(key), false); } \
    void Class::setter(bool v) { m_container.currentSetBooleanDefault(QStringLiteral(key), v, false); }
#define KVORIX_DATE_KEY(Class, getter, setter, key)                                                           \
    TDateTime Class::getter() const { return m_container.currentGetDateTimeDefault(QStringLiteral(key), 0); } \
    void Class::setter(TDateTime v) { m_container.currentSetDateTimeDefault(QStringLiteral(key), v, 0); }
