// The contract's adapters for Varejo Online.
#include "ContratoConectores_test.h"
#include "plataformas/varejoonline/VarejoTeste_test.h"

namespace contrato {
namespace {

// ---- Varejo Online: approved quotes of the store customer, items by the store's id ----
class Varejo : public Adaptador {
 public:
  std::unique_ptr<TConector> Conector() const override {
    return std::make_unique<TVarejoOnline>();
  }
  void Prepara(Loja& loja) const override {
    loja.VinculaItens();
    varejoteste::PreparaLoja([&](const std::string& sql) { loja.Sql(sql); }, loja.Servidor());
    loja.Configura(varejoteste::Configuracao(loja.Base(), {}));
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    std::vector<std::string> orcamentos;
    for (const Pedido& p : pedidos) {
      varejoteste::Orcamento o;
      o.numero = std::to_string(p.numero);
      o.itens = R"([{"id":"40001","quantidade":1,"valorUnitario":49.9},{"id":")" +
                std::string(p.desconhecido ? kIdDesconhecido : kIdConhecido) +
                R"(","quantidade":1,"valorUnitario":39.9}])";
      orcamentos.push_back(o.Json());
    }
    loja.Servidor().On("GET", std::string(varejoteste::kApi) + "/orcamentos",
                       {200, varejoteste::Lista(orcamentos)});
  }
};

}  // namespace

std::unique_ptr<Adaptador> VarejoOnline() { return std::make_unique<Varejo>(); }

}  // namespace contrato
