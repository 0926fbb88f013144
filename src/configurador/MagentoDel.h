#pragma once
// Removing the products of one ERP deposit from a Magento 1 store over SOAP v2 (WS-I), and
// clearing their store ids in the ERP. Lives for one click of the window.
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace data {
class ClientDataSet;
}
namespace db {
class TJovQuery;
}
namespace soap {
class RemoteInterface;
}
namespace untMagentoSoap {
class Mage_Api_Model_Server_Wsi_HandlerPortType;
}

class TMagentoDel {
 public:
  // `owner`: the window whose caption titles the connection error box.
  explicit TMagentoDel(QWidget* owner);
  ~TMagentoDel();
  TMagentoDel(const TMagentoDel&) = delete;
  TMagentoDel& operator=(const TMagentoDel&) = delete;

  // Binds the SOAP client to the store's description and logs in; false (told in a
  // message box) when that fails.
  bool ConectaEndereco();

  // Walks `produtos` (CODIGO, COR, TAM, STATUS) writing each row's outcome into STATUS.
  // Deleting: a simple product the store confirms deleted has its ID_ECOM cleared in
  // PA_ITEN_001 of `deposito` through `query` (committed at once); a code whose simple
  // products were all deleted loses its configurable product too. Checking
  // (`conferencia`): the store is only asked whether it has each product; nothing is
  // deleted and the ERP is not written. False when the login failed or a row failed.
  bool DeletaProduto(data::ClientDataSet& produtos, const std::string& endereco,
                     const std::string& usuario, const std::string& senha,
                     const std::string& deposito, db::TJovQuery& query, bool conferencia = false);

 private:
  using Porta = untMagentoSoap::Mage_Api_Model_Server_Wsi_HandlerPortType;

  // The store id of the product with this SKU (the last one listed); none when unknown.
  std::optional<std::string> IdDoSku(const std::string& sku);
  // Deletes the configurable product `codigo`; false when the store refused or failed.
  bool ExcluiConfiguravel(const std::string& codigo);
  // One row: its status text; `recusado` tells that the store refused the deletion.
  std::string ExcluiLinha(data::ClientDataSet& produtos, const std::string& deposito,
                          db::TJovQuery& query, bool& recusado);
  std::string ConfereLinha(data::ClientDataSet& produtos);

  std::unique_ptr<soap::RemoteInterface> FHTTPMagento;
  std::unique_ptr<Porta> FServer;
  std::string FSessionID;
  std::string FsEndereco, FsUsuario, FsSenha;
  QWidget* FOwner;
};
