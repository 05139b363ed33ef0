#pragma once
// A large firm on the Firebird server of the environment (FirebirdBench.h):
// 20,000 persons with Czech names (those whose order the Czech key decides
// among them), their employments and 200,000 punches, in the tables the
// program's creator makes (the persons' name keys kept by the database).
// With KVORIX_BENCH_SHORT=1, a tenth of it.

#include "FirebirdBench.h"
#include "TConnection.h"

#include <memory>

struct BigFirm {
    static constexpr int kPunchesEach = 10;
    const int persons;
    fbbench::Database database;
    std::unique_ptr<TConnection> conn;
    BigFirm();
    ~BigFirm() { conn.reset(); } // before the database is dropped
};
