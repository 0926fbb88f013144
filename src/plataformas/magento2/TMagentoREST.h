#pragma once
// The Magento 2 REST connector: an administrator token per pass, the store's orders of one
// status page by page with their customers (guest, tax number, account) and simple items
// into the ERP, invoices, dispatches and deliveries back as comments and shipments, and the
// catalogue as one configurable product per code over simple products by colour and size.
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/magento2/ConectorMagento2.h"

namespace db {
class TJovQuery;
}
namespace plataformas {
class ExportaProdutos;
}

class TMagentoREST : public plataformas::ConectorMagento2 {
 public:
  TMagentoREST();
  ~TMagentoREST() override;

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool GravaRetorno() override;
  bool EnviaCores() override;
  bool EnviaProdutos() override;
  std::string TokenPortador() const override { return FToken; }
  // The catalogue rows to export, grouped by code, then colour, then size position.
  void MontaSQLProdutos(db::TJovQuery& query) const;

  std::string ChavePedido(const integracao::JsonNode& pedido) const override;
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

  static constexpr int kTamanhoPagina = 20;

 private:
  // Customer of an order by its three paths; false when it has no CPF/CNPJ.
  bool LeCliente(const integracao::JsonNode& pedido, const std::string& id,
                 plataformas::PedidoMapeado& p);
  void LeClienteEndereco(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeCabecalho(const integracao::JsonNode& pedido, const std::string& documento,
                   plataformas::LinhaCDS& c);
  void LeItens(const integracao::JsonNode& pedido, const std::string& id,
               std::vector<plataformas::LinhaCDS>& itens);
  std::string BuscaDocumentoCliente(const integracao::JsonNode& enderecos, const std::string& nome);
  std::string BuscaRepresentanteCliente(const std::string& documento);
  // One order of the store by its increment id; none when the store does not hold it or
  // the lookup failed (reported).
  std::optional<integracao::JsonNode> BuscaPedidoAPI(const std::string& incrementId);

  // Catalogue export: one row, and the configurable product of a finished code.
  void EnviaLinha(plataformas::SessaoRest& sessao, db::TJovQuery& q,
                  plataformas::GrupoMagento& grupo, const plataformas::ExportaProdutos& exporta);
  void FechaGrupo(plataformas::SessaoRest& sessao, plataformas::GrupoMagento& grupo);
  net::Json FConfiguravel;  // the configurable product of the code being read
  std::string FNomeConfiguravel;

  // Order return: the three phases and their requests.
  void FaseFaturados(db::TJovQuery& query);
  void FaseEnviados(db::TJovQuery& query);
  void FaseEntregues(db::TJovQuery& query);
  Resultado AtualizaStatusPedidoAPI(const std::string& entityId, const std::string& chave,
                                    const std::string& comentario, const std::string& status,
                                    const std::string& nota);
  Resultado EnviaRastreio(const std::string& entityId, const std::string& chave,
                          const std::string& rastreio);

  // The administrator token of this pass (the settings' Token is the base's FToken).
  std::string FToken;
};
