#pragma once
// The Tray connector: the store's orders with their customers, addresses and items into the
// ERP, known orders released or cancelled by their store status, the catalogue out (one
// product per item row, or a main product per code with one variant per row), and invoices,
// order status and tracking back. The access token goes in the query and is renewed when
// the store says it expired; the renewed tokens are written back to the settings file.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"
#include "plataformas/kit/CriadosNaPassagem.h"
#include "plataformas/kit/ExportaProdutos.h"

namespace db {
class TJovQuery;
}

// Store names (without accents, upper-cased) with their ids, in the store's order.
class ListaTray {
 public:
  void Limpa() { linhas_.clear(); }
  void Adiciona(const std::string& nome, const std::string& id);
  // The id of `nome` (accents and case ignored); "" when none.
  std::string Procura(const std::string& nome) const;
  bool Vazia() const { return linhas_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> linhas_;
};

class TTray : public plataformas::ConectorRest, private plataformas::ProdutoExportado {
 public:
  TTray();
  ~TTray() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;
  RegrasGravacao Regras() const override {
    RegrasGravacao r;
    r.representantePadrao = true;
    return r;
  }
  std::optional<std::string> MensagemRetorno(const plataformas::SessaoRest& sessao) override;
  std::string ChavePedido(const integracao::JsonNode& pedido) const override;
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

  // Transport: the access token in the query, renewed when a reply says it expired.
  plataformas::ConfiguracaoRest Rest();
  std::optional<TokensRenovados> AtualizaChaveAcesso(const std::string& tokenSeg);

  // The store's lists.
  bool BuscaFormasEnvio(plataformas::SessaoRest& sessao);
  bool BuscaCategorias(plataformas::SessaoRest& sessao);
  bool BuscaStatusPedido(plataformas::SessaoRest& sessao);
  bool LeLista(plataformas::SessaoRest& sessao, const std::string& recurso,
               const std::string& membro, const std::string& objeto, const std::string& nome,
               const plataformas::Falha& falha, ListaTray& lista);

  // Orders.
  bool TrataConhecido(const integracao::JsonNode& pedido);
  std::string BuscaNumeroPedido(const std::string& chave);
  bool VerificaFinanceiroPedido(const std::string& numero, const std::string& valor);
  integracao::JsonNode BuscaObjeto(const plataformas::Recurso& recurso, const std::string& membro,
                                   const plataformas::Falha& falha);
  void LeCliente(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p,
                 double& desconto);
  void LeEnderecos(const integracao::JsonNode& cliente, const std::string& documento,
                   plataformas::PedidoMapeado& p);
  void LeCabecalho(const integracao::JsonNode& pedido, double desconto,
                   plataformas::PedidoMapeado& p);
  void LePedidoCompleto(const integracao::JsonNode& completo, plataformas::LinhaCDS& cabecalho);
  void LeItens(const integracao::JsonNode& completo, std::vector<plataformas::LinhaCDS>& itens);
  bool BuscaProdutoERP(const std::string& id, std::string& codigo, std::string& cor,
                       std::string& tam);

  // Invoices, status and tracking.
  void EnviaNotas(plataformas::SessaoRest& sessao);
  void EnviaNota(plataformas::SessaoRest& sessao, db::TJovQuery& q);
  bool EnviaStatusFaturado(plataformas::SessaoRest& sessao, db::TJovQuery& q);
  bool EnviaRastreios(plataformas::SessaoRest& sessao);
  bool EnviaRastreio(plataformas::SessaoRest& sessao, db::TJovQuery& q);

  // Catalogue.
  struct Principal;
  void MontaSQLProdutos(db::TJovQuery& query, const std::string& colecao) const;
  plataformas::RegrasExportacao RegrasTray();
  struct DadosProduto;
  net::Json ProdutoComum(const DadosProduto& d);
  DadosProduto Dados(const data::DataSet& linha) const;
  std::string Categoria(const std::string& nome, const std::string& chave);
  std::string EnviaCategoria(const std::string& nome, const std::string& chave);
  std::string DescricaoObs(const data::DataSet& linha);
  bool Prepara(data::DataSet& linha) override;
  plataformas::EnvioProduto Envio(const data::DataSet& linha, bool novo) override;
  std::optional<integracao::VinculoProduto> Aceito(const plataformas::SessaoRest& sessao,
                                                   const data::DataSet& linha,
                                                   const std::string& md5) override;
  void FalhaLinha(const plataformas::SessaoRest& sessao, const data::DataSet& linha,
                  const std::exception& e) override;
  void EnviaLinhaVariacao(plataformas::SessaoRest& sessao, db::TJovQuery& q, Principal& p);
  void NovoPrincipal(plataformas::SessaoRest& sessao, db::TJovQuery& q, Principal& p,
                     double estoque);
  std::string BuscaVariacao(plataformas::SessaoRest& sessao, const std::string& id);
  void GravaIdPrincipal(const std::string& codigo, const std::string& id);
  void EnviaProdutoPrincipal(plataformas::SessaoRest& sessao, Principal& p, bool atualiza);
  net::Json Variacao(const data::DataSet& linha, const std::string& idPrincipal,
                     const std::string& sku, double estoque, bool nova) const;

  std::string sParamPRO100, FParamPRO70Tray;
  ListaTray FLstFormaEnvio, FLstCategorias, FLstStatusPed;
  plataformas::CriadosNaPassagem FCategoriasOferecidas;
  // Categories sent whose reply named no id: made or not, the store lists them by name
  // next pass. A product of one waits for that pass (FCategoriaIncerta: the last one built).
  plataformas::CriadosNaPassagem FCategoriasIncertas;
  bool FCategoriaIncerta = false;
  std::vector<plataformas::ItemLido> FPedidosLidos;
  std::shared_ptr<plataformas::RenovacaoToken> FRenovacao;
  plataformas::SessaoRest* FSessaoExporta = nullptr;  // of the running catalogue export
  net::Json FProdutoAtual;                            // the row's common product members
  bool FSilencioso = false;                           // the order being mapped was already reported
};
