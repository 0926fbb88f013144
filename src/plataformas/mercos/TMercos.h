#pragma once
// The Mercos connector: the platform's sellers and payment conditions, and its orders in
// status 2 not yet billed, with their customers and grade items, into the ERP. Every
// request carries the two token headers; a 429 is waited out as the reply announces.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"

namespace db {
class TJovQuery;
}

class TMercos : public plataformas::ConectorRest {
 public:
  TMercos();
  ~TMercos() override;

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  RegrasGravacao Regras() const override {
    RegrasGravacao r;
    r.clienteSemNumeros = true;
    r.ordemPorLinha = true;
    r.chaveArtCli = true;
    return r;
  }
  // The text of the first element of the reply's "erros", else the reply itself.
  std::string MensagemRetorno(const plataformas::SessaoRest& sessao) override;

  // The date `dias` working days after `data`, past the days ANO marks as not working.
  rtl::TDateTime ProximoDiaUtil(int dias, rtl::TDateTime data);

 private:
  plataformas::ConfiguracaoRest Rest() const;
  void BuscaVendedores();
  void BuscaCondicoesPagamento();
  std::optional<integracao::JsonNode> BuscaClienteAPI(const std::string& id);
  bool ExisteCliente(const std::string& documento);
  void EnviaNota(plataformas::SessaoRest& sessao, db::TJovQuery& query);

  std::string ChavePedido(const integracao::JsonNode& pedido) const override;
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;
  void LeCliente(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeCabecalho(const integracao::JsonNode& pedido, plataformas::LinhaCDS& cabecalho);
  void LeItens(const integracao::JsonNode& pedido, std::vector<plataformas::LinhaCDS>& itens);

  std::vector<plataformas::ItemLido> FPedidosLidos;
  std::map<std::string, std::string> FLstVendedores;      // seller id -> name
  std::map<std::string, std::string> FLstCondPagamentos;  // condition name -> id
  bool semDocumento_ = false;
};

