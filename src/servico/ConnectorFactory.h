#pragma once
// Creates the connector of a platform number for one pass. Tests pass their own.
#include <functional>
#include <memory>

#include "integracao/TComunicacao.h"

// Answers the connector serving `opcao`, or nullptr when that number has none.
using ConnectorFactory = std::function<std::unique_ptr<TConector>(int opcao)>;

// The product's table of connector classes.
std::unique_ptr<TConector> CriaConector(int opcao);
