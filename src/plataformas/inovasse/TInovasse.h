#pragma once
// The Inovasse connector: the platform's orders of the period (from the day before the
// last pass to today, in one request) with their customers, representatives and
// commissions into the ERP, and the stock of every changed product row out. The password
// travels as the member `token` of every JSON body and is masked in every event and dump;
// everything is reported in LOG_INTEGRACAO only.
#include <optional>
#include <string>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"

namespace data {
class DataSet;
}
namespace db {
class TJovQuery;
}

// "30-60-90" as payment terms: each part padded with blanks to three characters; none
// gives "0".
std::string PrazosInovasse(const std::string& condicoes);

class TInovasse : public plataformas::ConectorRest {
 public:
  TInovasse();
  ~TInovasse() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override { return true; }
  bool CarregaCDS() override;
  bool EnviaProdutos() override;
  RegrasGravacao Regras() const override;

  std::string ChavePedido(const integracao::JsonNode& pedido) const override;
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

  // The stock statement (the export and the tests run it).
  void MontaSQLEstoque(db::TJovQuery& query) const;

 private:
  plataformas::ConfiguracaoRest Rest(int pausaMs) const;
  void Evento(const std::string& chave, const std::string& evento, const std::string& descricao,
              bool sucesso);

  void LeClientePedido(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeDadosPedido(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeItensPedido(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  std::string BuscaMoeda(const std::string& abrev, const std::string& tipo);

  bool AtualizaEstoque(plataformas::SessaoRest& sessao, const data::DataSet& linha,
                       const net::Json& corpo);

  std::optional<integracao::JsonNode> FJSONLstPedidos;
};
