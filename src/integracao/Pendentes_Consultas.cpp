// Placeholders until the ERP lookups, numbering, client datasets and write-back land.
#include <stdexcept>

#include "integracao/TProcJovECommerce.h"

namespace {
// Builds the message "NAME: pendente" and throws std::logic_error. Because it is [[noreturn]], the
// non-void methods below may end without a return statement.
[[noreturn]] void Pendente(const char* nome) { throw std::logic_error(std::string(nome) + ": pendente"); }
}  // namespace

// Each method in this file only calls Pendente. Any call therefore raises std::logic_error whose
// message begins with the method's name, as in "MontaClientDataSets: pendente". None of them
// touches the connection, the datasets or the settings.
bool TProcJovECommerce::MontaClientDataSets() { Pendente("MontaClientDataSets"); }
void TProcJovECommerce::DadosProduto() { Pendente("DadosProduto"); }
void TProcJovECommerce::DadosCores(data::ClientDataSet&) { Pendente("DadosCores"); }
void TProcJovECommerce::DadosClientes(data::ClientDataSet&) { Pendente("DadosClientes"); }
std::string TProcJovECommerce::BuscaParametro(const std::string&, int) { Pendente("BuscaParametro"); }
void TProcJovECommerce::CarregaParametros() { Pendente("CarregaParametros"); }
std::string TProcJovECommerce::BuscaCodigoRepresentante(const std::string&) { Pendente("BuscaCodigoRepresentante"); }
std::string TProcJovECommerce::BuscaNomeRepresentante(const std::string&) { Pendente("BuscaNomeRepresentante"); }
std::string TProcJovECommerce::BuscaHistoricoMoeda(const std::string&, const std::string&) { Pendente("BuscaHistoricoMoeda"); }
// These bool lookups never answer true or false; the exception is their only outcome, so callers'
// branches on the result are never reached.
bool TProcJovECommerce::ExistePedido4(const std::string&) { Pendente("ExistePedido4"); }
bool TProcJovECommerce::ExistePedidoCliente(const std::string&) { Pendente("ExistePedidoCliente"); }
bool TProcJovECommerce::ExisteProduto(const std::string&) { Pendente("ExisteProduto"); }
bool TProcJovECommerce::ExisteTransportadora(const std::string&) { Pendente("ExisteTransportadora"); }
// The write-back methods below change nothing in the ERP before throwing, so a failed call leaves
// no partial update behind.
void TProcJovECommerce::AtualizaStatusPedido(const std::string&, const std::string&) { Pendente("AtualizaStatusPedido"); }
void TProcJovECommerce::LiberaFinanceiro(const std::string&) { Pendente("LiberaFinanceiro"); }
bool TProcJovECommerce::CancelaPedido(const std::string&) { Pendente("CancelaPedido"); }
void TProcJovECommerce::ProximoCodigo(const std::string&, const std::string&, std::string&, int) { Pendente("ProximoCodigo"); }
void TProcJovECommerce::GravaIDMD5() { Pendente("GravaIDMD5"); }
void TProcJovECommerce::GravaIDCategoria(const std::string&, const std::string&, const std::string&) { Pendente("GravaIDCategoria"); }
