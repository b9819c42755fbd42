#pragma once

#include "platform/db/Database.h"
#include "platform/db/Dataset.h"

namespace vardel::tpdoc {

// The data sets a build of the printed technical plan reads, open on the project database. The objects are
// those of the plan's kind: a unified complex's plan takes its buildings, constructions, unfinished objects
// and the complex itself; a building's or construction's plan takes its own kind (both, when the plan covers
// all objects); the other kinds their own; and an unknown kind every object.
struct TPlanQueries {
    explicit TPlanQueries(db::TDatabase& con);

    db::TDataset qTP, qClients, qDocs, qOKS, qGeos, qDevs, qCS;
    int TPType = 0;
    int TPAss = 0;
};

} // namespace vardel::tpdoc
