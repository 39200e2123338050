#include "shell/window/actions.h"

#include "front/control_actions.h"

namespace rivulo {

void WireProgramActions(MainWindowActions& actions) {
  actions.addAddresses = RunAdd;
  actions.importAddresses = RunImport;
  actions.exportAddresses = RunAddressExport;
  actions.exportItems = RunExport;
  actions.chooseCsvFile = RunChooseCsvFile;
}

}  // namespace rivulo
