#pragma once
// What the two Magento 2 REST connectors share: one transport (bearer token, time-out, the
// fixed pause, only 200 as success), the store's error text, and the small text routines
// of their order imports and returns.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"

namespace db {
class TJovQuery;
}

namespace plataformas {

// The street lines of a Magento address.
struct EnderecoMagento {
  std::string rua, numero, complemento, bairro;
};

// A Magento SKU "CODE-COLOUR-SIZE" in its three parts.
struct SkuMagento {
  std::string codigo, cor, tam;
};

class ConectorMagento2 : public ConectorRest {
 protected:
  // `tempo`: the time-out of a whole request.
  explicit ConectorMagento2(std::chrono::milliseconds tempo);

  // The bearer token every request carries.
  virtual std::string TokenPortador() const = 0;
  ConfiguracaoRest Rest() const;

  // The reply's "message" without brackets, braces and quotes, colons as blanks; the raw
  // reply when it has none.
  std::string MensagemRetorno(const SessaoRest& sessao) override;

  // A customer account of the store; none when the lookup failed (reported).
  std::optional<integracao::JsonNode> BuscaClienteAPI(const std::string& id);

  // True when the ERP holds the product in this colour and size (PA_ITEN).
  bool ExisteItemERP(const SkuMagento& item);

  // ---- Addresses into the customer row ----
  // The street lines of `endereco`; empty parts and an "E" line when not four.
  EnderecoMagento Rua(const integracao::JsonNode& endereco);
  static void Principal(LinhaCDS& c, const EnderecoMagento& e,
                        const integracao::JsonNode& endereco);
  static void Cobranca(LinhaCDS& c, const EnderecoMagento& e, const integracao::JsonNode& endereco);
  static void Entrega(LinhaCDS& c, const EnderecoMagento& e, const integracao::JsonNode& endereco,
                      bool complemento);
  // The address's postal code with its city, once per order.
  static void Cep(PedidoMapeado& p, const integracao::JsonNode& endereco);
  // An account's addresses: the first as main address, then the default billing and the
  // default shipping ones (the latter also as main address).
  void EnderecosConta(const integracao::JsonNode& conta, PedidoMapeado& p, bool complementoEntrega);
  // "30 60 90 " for three monthly instalments.
  static std::string Prazos(int parcelas);

  // ---- Order return ----
  // Opens one phase's query: `linhas`, the order collection condition when one is set
  // (`alias`.COLECAO), and :DATA = the start date less `dias`. False (logged with
  // `fase`) when it cannot be opened.
  bool AbreSQLRetorno(db::TJovQuery& query, std::vector<std::string> linhas,
                      const std::string& alias, int dias, const std::string& fase);
  // POSTs a status-history comment {"statusHistory": `historico`} to the store's order `id`.
  Resultado EnviaComentario(const std::string& id, const net::Json& historico, const Falha& falha,
                            const Falha& excecao);
  // POSTs a shipment to the store's order `id`.
  Resultado EnviaEnvio(const std::string& id, const net::Json& corpo, const Falha& falha,
                       const Falha& excecao);
  // The order's return state in the ERP after the store accepted a step. A failure is
  // reported (the store already holds the step) and answered false.
  bool MarcaRetorno(const std::string& numero, const std::string& estado, const std::string& chave);

 public:
  // "DD/MM/YYYY" as "YYYY-M-D"; parts missing or unreadable take today's.
  static std::string ConverteData(const std::string& texto);
  // Without one leading and one trailing double quote.
  static std::string RemoveAspas(const std::string& texto);
  // Street, number, complement and district of an array of exactly four lines; all empty
  // (and false) otherwise.
  static bool SeparaEndereco(const integracao::JsonNode& linhas, EnderecoMagento& endereco);
  static SkuMagento SeparaSKU(const std::string& sku);

 private:
  std::chrono::milliseconds tempo_;
};

}  // namespace plataformas
