#pragma once
// The Shopify connector: orders with their customers and items from the store's Admin REST
// interface into the ERP, tracking numbers back to the orders' fulfilments, and the
// catalogue (products or products with colour and size variants, prices, stock) out.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"
#include "plataformas/kit/ExportaProdutos.h"

namespace data {
class DataSet;
}

// Single mode exports through the kit's loop (ProdutoExportado); colour and size mode keeps
// its main product and variants here, with the kit's digest, compare and write-back.
class TShopify : public plataformas::ConectorRest, private plataformas::ProdutoExportado {
 public:
  // The largest order page the store gives.
  static constexpr int kPedidosPorPagina = 250;

  TShopify();
  ~TShopify() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;
  // Items take the default order price table's prices when one is set.
  RegrasGravacao Regras() const override {
    RegrasGravacao r;
    r.preco = RegrasGravacao::PrecoItem::TabelaPadrao;
    return r;
  }

  // The catalogue export's product query (the benchmark runs it bare).
  void MontaSQLProdutos(db::TJovQuery& query, const std::string& colecaoPedido) const;

 private:
  // Working state of the export in colour and size mode, kept across rows.
  struct Exportacao {
    explicit Exportacao(plataformas::ExportaProdutos& x) : exporta(x) {}
    plataformas::ExportaProdutos& exporta;
    std::string codigoPrincipal, idPrincipal;
    std::string marca, grupo, titulo, descricao;
    bool pendente = false;     // a variant of the current main code was sent
    std::string idProvisorio;  // the "Default Title" variant of the last product created
  };

  plataformas::ConfiguracaoRest Rest() const;

  // Orders, location and payments.
  bool LePaginasPedidos(plataformas::SessaoRest& sessao);
  // Runs a step of the order import; a failure is logged and fails the import.
  void Importa(const std::function<void()>& passo);
  void BuscaDeposito(std::string& id);
  // The order's payment transactions; none (reported) when they could not be read.
  std::optional<std::vector<integracao::JsonNode>> BuscaPagamentos(const std::string& id);
  bool BuscaProdutoERP(const std::string& id, std::string& codigo, std::string& cor,
                       std::string& tam);

 protected:
  // Mapping of one order.
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

 private:
  void LeCliente(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeCabecalho(const integracao::JsonNode& pedido, const std::string& id,
                   plataformas::LinhaCDS& cabecalho);
  void LeItens(const integracao::JsonNode& pedido, std::vector<plataformas::LinhaCDS>& itens);

  // Tracking.
  bool AbreSQLPedidosEnviados(db::TJovQuery& query);
  void EnviaRastreio(plataformas::SessaoRest& sessao, db::TJovQuery& query);

  // Catalogue.
  plataformas::RegrasExportacao RegrasShopify();
  plataformas::EnvioProduto Envio(const data::DataSet& linha, bool novo) override;
  std::optional<integracao::VinculoProduto> Aceito(const plataformas::SessaoRest& sessao,
                                                   const data::DataSet& linha,
                                                   const std::string& md5) override;
  void FalhaLinha(const plataformas::SessaoRest& sessao, const data::DataSet& linha,
                  const std::exception& e) override;
  void EnviaLinhaVariacao(plataformas::SessaoRest& sessao, db::TJovQuery& query, Exportacao& e);
  void NovoPrincipal(plataformas::SessaoRest& sessao, db::TJovQuery& query, Exportacao& e);
  bool EnviaVariacao(plataformas::SessaoRest& sessao, db::TJovQuery& query, Exportacao& e,
                     const std::string& md5, const std::string& sku, double estoque,
                     net::Json& corpo);
  void EnviaProdutoPrincipal(plataformas::SessaoRest& sessao, Exportacao& e, bool atualiza);
  bool AtualizaEstoque(plataformas::SessaoRest& sessao, const std::string& sku,
                       const std::string& item, double estoque);
  void ExcluiVariacao(plataformas::SessaoRest& sessao, const std::string& produto,
                      const std::string& variacao);
  void BuscaProdutoPrincipal(plataformas::SessaoRest& sessao, const std::string& variacao,
                             std::string& produto);
  // The value of the "COLECAO" order default; the last non-blank one with `ultima`.
  std::string ColecaoPedido(bool ultima) const;

  std::vector<plataformas::ItemLido> FPedidosLidos;  // the page being imported
  bool FImportacaoOk = true;
  std::string FDepositoAPI;
};
