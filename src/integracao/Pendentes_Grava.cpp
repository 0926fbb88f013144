// Placeholders until the writing of imported customers and orders lands.
#include <stdexcept>

#include "integracao/TProcJovECommerce.h"

namespace {
// This is its own copy of the helper in an unnamed namespace, so it does not clash at link time
// with the one in Pendentes_Consultas.cpp.
[[noreturn]] void Pendente(const char* nome) { throw std::logic_error(std::string(nome) + ": pendente"); }
}  // namespace

// GravaDados and the lookups below only throw. A pass that reaches any of them stops with a
// logic_error such as "GravaDados: pendente".
bool TProcJovECommerce::GravaDados() { Pendente("GravaDados"); }
bool TProcJovECommerce::BuscaCliente(const std::string&, const std::string&, std::string&) { Pendente("BuscaCliente"); }
void TProcJovECommerce::GravaCEP() { Pendente("GravaCEP"); }
bool TProcJovECommerce::BuscaPedido(const std::string&, const std::string&, std::string&) { Pendente("BuscaPedido"); }
void TProcJovECommerce::BuscaRegiaoPadrao(std::string&) { Pendente("BuscaRegiaoPadrao"); }
double TProcJovECommerce::BuscaPreco(const std::string&, const std::string&) { Pendente("BuscaPreco"); }
void TProcJovECommerce::AjustaPrecoItem(db::TJovQuery&) { Pendente("AjustaPrecoItem"); }
