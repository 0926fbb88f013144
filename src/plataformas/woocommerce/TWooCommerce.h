#pragma once
// The WooCommerce connector: the store's orders with their customers and items into the
// ERP, the catalogue out as simple products or as variable products with a variation per
// size, the materials as variable products with a variation per colour, and invoiced
// orders set "completed". Every request is signed with OAuth 1.0a (HMAC-SHA1).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"
#include "plataformas/kit/ExportaProdutos.h"

namespace data {
class DataSet;
}

class TWooCommerce : public plataformas::ConectorRest, private plataformas::ProdutoExportado {
 public:
  TWooCommerce();
  ~TWooCommerce() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;
  bool EnviaMateriais() override;
  RegrasGravacao Regras() const override {
    RegrasGravacao r;
    r.itensMateriais = ModoVariavel() && !FbExpProdutos;
    return r;
  }

  // Simple products when the query signature is on or colours and sizes are off; otherwise
  // a variable product per code and colour with a variation per size.
  bool ModoVariavel() const { return !FCertSSL && FbExpCoresTamanhos; }

  // Names (upper case, accents folded) to store ids.
  using Lista = std::map<std::string, std::string>;

 private:
  // `assinada`: the request carries the signature in its query when "CertSSL" is "S".
  plataformas::ConfiguracaoRest Rest(bool assinada) const;
  // A GET of a list; none when it failed (reported as "Busca de Dados").
  std::optional<integracao::JsonNode> ExecutaRequisicao(plataformas::SessaoRest& sessao,
                                                        const plataformas::Recurso& recurso);
  // A GET of one object's member, read upper; "" when it failed.
  std::string ExecutaRequisicaoVariacao(const std::string& caminho, const std::string& membro);

  // Lookups, each with a bounded number of attempts.
  bool BuscaCategorias(Lista& lista, const std::string& eventoFalha);
  bool BuscaAtributoTamanho();
  bool CarregaOpcoesAtributo(Lista& lista);
  bool Tentativas(const std::function<bool()>& busca, const std::string& log,
                  const std::string& evento, const std::string& descricao);
  bool PaginaLista(const plataformas::Recurso& recurso, const std::string& nome,
                   const std::function<void(const integracao::JsonNode&)>& item);

  // Orders.
  std::string ChavePedido(const integracao::JsonNode& pedido) const override;

 protected:
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

 private:
  void LeCliente(const integracao::JsonNode& pedido, const std::string& documento,
                 plataformas::PedidoMapeado& p);
  void LeCabecalho(const integracao::JsonNode& pedido, plataformas::LinhaCDS& c);
  void LeItens(const integracao::JsonNode& pedido, double desconto, const std::string& numero,
               std::vector<plataformas::LinhaCDS>& itens);
  bool ItemPorId(const std::string& id, bool material, plataformas::LinhaCDS& item);
  bool ItemPorSku(const std::string& codigo, const std::string& cor, const std::string& tam,
                  plataformas::LinhaCDS& item);

  // Products.
  plataformas::RegrasExportacao RegrasWoo();
  void MontaSQLProdutos(db::TJovQuery& query, const std::string& colecao) const;
  plataformas::EnvioProduto Envio(const data::DataSet& linha, bool novo) override;
  std::optional<integracao::VinculoProduto> Aceito(const plataformas::SessaoRest& sessao,
                                                   const data::DataSet& linha,
                                                   const std::string& md5) override;
  void FalhaLinha(const plataformas::SessaoRest& sessao, const data::DataSet& linha,
                  const std::exception& e) override;
  std::optional<net::Json> Categoria(const std::string& nome, const std::string& slug);
  bool EnviaCategoria(const std::string& nome, std::string& id);
  void EnviaGrupos(plataformas::SessaoRest& sessao, data::DataSet& linhas,
                   plataformas::ExportaProdutos& exporta);
  void EnviaGrupo(plataformas::SessaoRest& sessao, data::DataSet& linhas,
                  plataformas::ExportaProdutos& exporta, std::size_t inicio, std::size_t fim);
  bool EnviaProdutoPrincipal(plataformas::SessaoRest& sessao, const data::DataSet& linha,
                             const std::vector<std::string>& tamanhos, double estoque,
                             std::string& idPai);
  bool EnviaVariacao(plataformas::SessaoRest& sessao, const data::DataSet& linha,
                     plataformas::ExportaProdutos& exporta, const std::string& idPai);
  std::string ValorPadraoPedido(const std::string& coluna, bool ultimo) const;

  // Materials.
  void MontaSQLMateriais(db::TJovQuery& query, const std::string& colecao,
                         const std::string& codigo) const;
  void EnviaCoresMateriais();
  void EnviaCategoriasMateriais();
  void EnviaMaterialPrincipal(plataformas::SessaoRest& sessao, const data::DataSet& linha,
                              std::string& idPai);
  void EnviaVariacaoMaterial(plataformas::SessaoRest& sessao, const data::DataSet& linha,
                             const std::string& idPai, const std::string& md5);
  bool BuscaVariacao(plataformas::SessaoRest& sessao, const std::string& idPai,
                     const std::string& sku, std::string& id);
  double EstoqueMaterial(const data::DataSet& linha) const;
  void CarimbaMaterial(const std::string& codigo, const std::string& cor, const std::string& id,
                       const std::string& md5);

  std::vector<plataformas::ItemLido> FPedidosLidos;
  std::map<std::string, int> FPaginaDoPedido;  // order number -> page it came on
  int FSemDocumento = 0;                       // orders counted without rows
  bool semDocumento_ = false;
  Lista FSLCategorias;
  Lista FSLCores;
  std::string FIDTam;
  std::string sParamVEN190, sParamVEN20;
};
