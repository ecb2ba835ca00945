import { randomBase36 } from '../ids';

export const newActivityId = (now: number) => `act_${now}_${randomBase36()}`;

export const newConversationId = (now: number) => `conv_${now}_${randomBase36(9)}`;
