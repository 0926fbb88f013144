#pragma once
// One platform order as a connector maps it, before it touches any dataset: the customer,
// the order header, its items, the extra rows some platforms keep (PEDIDO4) and the
// postal codes met. The kit appends it to the client datasets whole, or not at all.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/DateTime.h"

namespace data {
class DataSet;
}

namespace plataformas {

// One client-dataset row: columns with their values, set in any order; setting a column
// again replaces its value.
class LinhaCDS {
 public:
  void Texto(std::string_view coluna, std::string valor);
  void Numero(std::string_view coluna, double valor);
  void Data(std::string_view coluna, rtl::TDateTime valor);

  bool Tem(std::string_view coluna) const { return Procura(coluna) != nullptr; }
  // The value as given ("" / 0 when not set).
  std::string TextoDe(std::string_view coluna) const;
  double NumeroDe(std::string_view coluna) const;
  rtl::TDateTime DataDe(std::string_view coluna) const;

  // Raises rtl::Exception naming the dataset and column when `ds` lacks a column.
  void Confere(const data::DataSet& ds) const;
  // Writes every column into the current row of `ds` (in Append or Edit state).
  void Aplica(data::DataSet& ds) const;

 private:
  enum class Tipo { Texto, Numero, Data };
  struct Celula {
    std::string coluna;
    Tipo tipo;
    std::string texto;
    double numero = 0;
  };
  Celula& Celula_(std::string_view coluna, Tipo tipo);
  const Celula* Procura(std::string_view coluna) const;
  std::vector<Celula> celulas_;
};

struct CepMapeado {
  std::string cep, cidade, uf;
};

struct PedidoMapeado {
  std::string chave;              // the platform's order id, for logs and events
  LinhaCDS cliente;               // CNPJ finds the customer; a blank one is a row of its own
  LinhaCDS pedido;                // CODCLI and NUMERO are the kit's
  std::vector<LinhaCDS> itens;    // NUMERO is the kit's
  std::vector<LinhaCDS> pedido4;  // NUMERO is the kit's
  std::vector<LinhaCDS> reservas;  // PED_RESERVA rows; NUMERO is the kit's
  std::vector<CepMapeado> ceps;
};

// Raised by a mapping for an order that is not to be imported (no customer, an unknown
// item, a failed lookup): it is logged and skipped, and the pass goes on.
class PedidoIgnorado : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by a mapping whose own request already reported why the order cannot be mapped
// (once, keyed by what failed): the order is held without another report.
class PedidoReportado : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace plataformas
