#pragma once
// The Flexy store connector: paid orders come in page by page into the client datasets;
// products (with price lists and state tax margins) and customers go out; invoices and
// order status go back. Every request carries the store's token in its query.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "net/HttpTypes.h"
#include "net/Json.h"
#include "plataformas/flexy/FlexyTextos.h"
#include "plataformas/kit/ConectorRest.h"
#include "plataformas/kit/CriadosNaPassagem.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/SessaoRest.h"
#include "rtl/FormatSettings.h"

namespace db {
class TJovQuery;
}
namespace plataformas {
class PaginacaoOffset;
}
// The simple shape of the product export runs through the kit's loop (ProdutoExportado);
// the custom shape keeps its two walks here, with the kit's digest and compare.
class TFlexy : public plataformas::ConectorRest, private plataformas::ProdutoExportado {
 public:
  TFlexy();
  ~TFlexy() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;
  bool EnviaClientes() override;
  RegrasGravacao Regras() const override;

  // Transport: one session per operation, the token in every query, a fixed pause; the
  // kit reports refused requests (event and, when on, the exception dump of the day).
  plataformas::ConfiguracaoRest Rest() const;
  void ExecutaRequisicao(net::HttpMethod metodo, const plataformas::Recurso& recurso,
                         const net::Json* corpo = nullptr);
  bool StatusRetorno(int status) const;
  std::string ConteudoRetorno() const;

  // LOG_INTEGRACAO rows of the class (platform "Flexy"); the token never reaches them.
  void Feito(const std::string& chave, const std::string& evento, const std::string& descricao);
  void Falha(const std::string& chave, const std::string& evento, const std::string& descricao);

  // The number format of every text and row digest of the class.
  rtl::FormatSettings FFormato;
  std::vector<plataformas::ItemLido> FPedidosLidos;
  TListaObjetos<TStrObj> FLstClientes;
  plataformas::CriadosNaPassagem FLstTabPrecos;
  std::string FCodigo;
  std::unique_ptr<data::ClientDataSet> FCDSMVA;
  std::unique_ptr<data::ClientDataSet> CDSProTabPre;

 private:
  // Orders.
  plataformas::Recurso RecursoPedidos() const;
  std::string ChavePedido(const integracao::JsonNode& pedido) const override;

 protected:
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

 private:
  std::string MapeiaCliente(const integracao::JsonNode& cliente, plataformas::PedidoMapeado& p);
  void MapeiaCabecalho(const integracao::JsonNode& pedido, const std::string& documento,
                       plataformas::LinhaCDS& cabecalho, flexy::ResumoPedido& resumo);
  std::string IdTransacao(const integracao::JsonNode& pedido);
  std::string TabelaPrecoPedido(const std::string& documento);
  void MapeiaItem(const integracao::JsonNode& item, bool primeiro, plataformas::PedidoMapeado& p,
                  flexy::ResumoPedido& resumo);
  void EnderecoEntrega(const integracao::JsonNode& endereco, plataformas::PedidoMapeado& p);
  void MetodoEnvio(const integracao::JsonNode& envio, const std::string& codigoItem,
                   plataformas::LinhaCDS& pedido, flexy::ResumoPedido& resumo);
  double BuscaIPI(const std::string& codigo);
  std::string BuscaTabelaCliente(const std::string& documento);
  std::string BuscaTransportadora(const std::string& nome);
  rtl::TDateTime ProximoDiaUtil(int dias, rtl::TDateTime data);
  double StrToValor(const std::string& texto) const;

  // Products.
  void SQLProdutos(db::TJovQuery& query);
  bool AbreSQLProdutos();
  plataformas::RegrasExportacao RegrasFlexy(std::vector<std::string> foraDoMD5);
  // The export steps answer false when a request failed with an exception.
  bool ExportaSimples();
  bool Prepara(data::DataSet& linha) override;
  void Inalterado(const data::DataSet& linha) override;
  plataformas::EnvioProduto Envio(const data::DataSet& linha, bool novo) override;
  std::optional<integracao::VinculoProduto> Aceito(const plataformas::SessaoRest& sessao,
                                                   const data::DataSet& linha,
                                                   const std::string& md5) override;
  void Enviado(const data::DataSet& linha, Resultado resultado) override;
  net::Json PrecosProduto(const std::string& codigo, double& soma);
  void AdicionaMargens(net::Json& produto);
  bool ExportaCustom();
  bool AdicionaCategoria();
  bool FinalizaCustom(const std::string& chave, const net::Json& variantes,
                      const std::string& relacionamentos, int passada);
  void FalhaProduto(const std::string& descricao, const std::exception& e);
  bool ProdutoAlterado();
  bool EnviaProdutoAPI(const std::string& chave, int passada);
  void MarcaMD5Custom(const std::string& chave);
  bool EnviaTabelaPreco(const std::string& codigo, const std::string& nome);
  void AbreSQLMVA(const std::string& codigo);
  bool ExportaMVA(const std::string& codigo);
  bool EnviaMVA(const std::string& codigo, const net::Json& margens, const std::string& estados);
  void DesativaExportaMVA();

  // Customers.
  void AbreClientesERP(db::TJovQuery& query);
  bool EnviaCliente(const db::TJovQuery& cliente);
  void BuscaClientesAPI(TListaObjetos<TStrObj>& lista);

  // Invoices and order status.
  std::string ColecaoRetorno() const;
  bool AbreRetorno(db::TJovQuery& query, bool notas, const std::string& colecao);
  // False when the invoice failed with an exception; `comStatus`: a taken invoice is followed
  // by the billed status (off once something failed in the pass).
  bool EnviaNota(const db::TJovQuery& nota, bool comStatus);
  // False when the delivered status was refused.
  bool AtualizaStatusEntregue(const db::TJovQuery& pedido);
  Resultado EnviaStatus(const std::string& pedCli, const std::string& numero,
                        const std::string& status, const std::string& marca,
                        const std::string& descricaoFalha, const std::string& descricaoFeito);
  // RASTREIO_ECOM of the ERP order, committed at once, without a log line.
  void AtualizaStatusPedido(const std::string& Numero, const std::string& Status);

  // The product object under construction, and the simple shape's variant.
  net::Json FProduto;
  net::Json FVariante;
  // The export of the shape being sent; the simple shape's walk state.
  std::optional<plataformas::ExportaProdutos> FExporta;
  std::string FAnterior;
  bool FNovo = false;
  bool FExcecaoEnvio = false;
  std::unique_ptr<plataformas::SessaoRest> FREST;
};
