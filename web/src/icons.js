// The icons that templates name by text (`icon="Search"` on buttons, `<Search />` inside an
// el-icon): registered once by name, and only these, so the main script does not carry the
// whole icon set. Menu rows name theirs freely; MenuIcon loads the full set on its own.
import {
  ArrowDown, Bell, Bottom, Calendar, CaretBottom, Check, CircleCheck, CircleClose, Close,
  Connection, Delete, Download, Edit, Expand, Fold, FullScreen, Hide, Iphone, Key, Lock, Message,
  Minus, Moon, Operation, Plus, QuestionFilled, Refresh, RefreshLeft, RefreshRight, Search, Sort,
  Sunny, Top, Upload, UploadFilled, User, UserFilled, View
} from '@element-plus/icons-vue'

export const namedIcons = {
  ArrowDown, Bell, Bottom, Calendar, CaretBottom, Check, CircleCheck, CircleClose, Close,
  Connection, Delete, Download, Edit, Expand, Fold, FullScreen, Hide, Iphone, Key, Lock, Message,
  Minus, Moon, Operation, Plus, QuestionFilled, Refresh, RefreshLeft, RefreshRight, Search, Sort,
  Sunny, Top, Upload, UploadFilled, User, UserFilled, View
}

export default function installIcons(app) {
  for (const [name, component] of Object.entries(namedIcons)) app.component(name, component)
}
