export { AdvancedSettingsPage } from '../settings/AdvancedSettingsPage';
