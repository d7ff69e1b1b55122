// The chart library, only the parts the charts use: importing it from here keeps it in the
// chunks of the views that draw charts.
import { use, init } from 'echarts/core'
import { PieChart, BarChart } from 'echarts/charts'
import { TitleComponent, TooltipComponent, LegendComponent, GridComponent, AriaComponent } from 'echarts/components'
import { CanvasRenderer, SVGRenderer } from 'echarts/renderers'

use([PieChart, BarChart, TitleComponent, TooltipComponent, LegendComponent, GridComponent, AriaComponent, CanvasRenderer, SVGRenderer])

export { init }
