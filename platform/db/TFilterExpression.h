#pragma once
// A filter expression of a data set, in the form the data-access components
// take: comparisons of a field with a constant ("Aktivni = 1",
// "Jmeno LIKE 'Nov*'", "Datum >= #2024-01-31#", "Poznamka IS NULL"), joined by
// AND, OR and NOT with parentheses. Texts compare without regard to case. In a
// LIKE pattern "*" and "%" stand for any run of characters, "?" and "_" for one;
// numbers may carry an exponent ("1e2").

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TFilterExpression {
public:
    struct Node;
    // Raises EDatabaseError when the text is not a filter expression, or when its
    // parentheses and NOTs nest deeper than 200 levels.
    explicit TFilterExpression(const QString &text);
    ~TFilterExpression();
    TFilterExpression(TFilterExpression &&) noexcept;
    TFilterExpression &operator=(TFilterExpression &&) noexcept;

    using FieldValue = std::function<QVariant(const QString &fieldName)>;
    bool matches(const FieldValue &valueOf) const;

private:
    std::unique_ptr<Node> m_root;
};
