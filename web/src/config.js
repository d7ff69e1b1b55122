export const PRODUCT_TITLE = '澜岫人事档案管理系统'
