#pragma once
// The Tray Corp connector: the store's brands, shipping and payment methods and
// distribution centre looked up first; new orders with their buyers and items into the
// ERP; invoiced orders marked invoiced and then reported shipped with tracking and invoice;
// and the catalogue (categories, brands, product variants with stock, category links and
// text information) out.
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "integracao/TListaObjetos.h"
#include "plataformas/kit/ConectorRest.h"

namespace data {
class DataSet;
}
namespace db {
class TJovQuery;
}
namespace plataformas {
class ExportaProdutos;
}

class TTrayCorp : public plataformas::ConectorRest {
 public:
  // Names (upper case, accents folded) to the store's ids or names, as it listed them.
  using ListaIds = TListaObjetos<TStrObj>;

  TTrayCorp();
  ~TTrayCorp() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;
  bool EnviaCategorias() override;
  bool EnviaMarcas() override;

  std::optional<std::string> MensagemRetorno(const plataformas::SessaoRest& sessao) override;

  // The catalogue export's product statement.
  void MontaSQLProdutos(db::TJovQuery& query, const std::string& colecaoPedido) const;

  ListaIds FLstFormaEnvio;      // shipping method name to "freteId"
  ListaIds FLstMarcas;          // brand name to "fabricanteId"
  ListaIds FLstFormaPagamento;  // "formaPagamentoId" to the method's name
  std::string FDepositoAPI;     // the distribution centre stock and shipments go to

 private:
  struct Grupo;  // the product colour the links were last made for

  plataformas::ConfiguracaoRest Rest() const;

  // Reference lists.
  struct Lista {
    const char* recurso;
    const char* nome;  // in the messages: "as marcas", "as formas de envio", ...
    const char* evento;
    const char* membroChave;
    const char* membroValor;
    bool soAtivos;
  };
  void BuscaLista(const Lista& lista, ListaIds& destino);
  // The lists an order is mapped with, as ListaDaPassagem names them ("d" + Lista::nome).
  static constexpr const char* kListaEnvio = "das formas de envio";
  static constexpr const char* kListaPagamento = "das formas de pagamento";
  std::string BuscaDeposito();
  static std::string BuscaIDLista(const std::string& chave, const ListaIds& lista);

  // Orders.
  bool LePaginasPedidos(plataformas::SessaoRest& sessao, bool comHora, Resultado& primeira);
  std::string ChavePedido(const integracao::JsonNode& pedido) const override;

 protected:
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

 private:
  std::string FormaPagamento(const integracao::JsonNode& pedido, const std::string& chave);
  void LeComprador(const integracao::JsonNode& pedido, const std::string& pagamento,
                   plataformas::PedidoMapeado& p);
  void LeCabecalho(const integracao::JsonNode& pedido, const std::string& pagamento,
                   plataformas::PedidoMapeado& p);
  void LeItens(const integracao::JsonNode& pedido, std::vector<plataformas::LinhaCDS>& itens);
  int PaginaDe(const integracao::JsonNode& pedido) const;

  // Status back.
  bool AbreSQLPedidosFaturados(db::TJovQuery& query);
  bool AbreSQLPedidosEnviados(db::TJovQuery& query);
  void InformaFaturado(plataformas::SessaoRest& sessao, db::TJovQuery& query);
  void InformaEnviado(plataformas::SessaoRest& sessao, db::TJovQuery& query);

  // Catalogue export.
  bool AbreSelecao(db::TJovQuery& query, const std::string& tipo);
  void EnviaProduto(plataformas::SessaoRest& sessao, db::TJovQuery& query,
                    plataformas::ExportaProdutos& exporta, Grupo& grupo);
  net::Json CorpoProduto(const data::DataSet& q, double estoque) const;
  // True when the store accepted the link.
  bool VinculaCategoria(plataformas::SessaoRest& sessao, const data::DataSet& q,
                        const std::string& sku);
  bool VinculaInformacoes(plataformas::SessaoRest& sessao, const data::DataSet& q,
                          const std::string& sku);

  std::vector<plataformas::ItemLido> FPedidosLidos;
  int FPedidosFalhos = 0;
};
